// The output's life: started, joining or copying, then closed or discarded;
// an output that has ended takes nothing more, and only closing writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "input/pdf_input.h"
#include "output/output_lifecycle.h"
#include "output/pdf_output.h"
#include "pdf_test_files.h"
#include "test_support.h"

using namespace folvane;

namespace {

namespace fs = std::filesystem;
using Stage = OutputLifecycle::Stage;
using testing_support::ScratchFolder;
using testing_support::writeFile;

struct Transition {
    const char* name;
    void (OutputLifecycle::*step)();
};

constexpr Transition kStart{"start", &OutputLifecycle::start};
constexpr Transition kBeginCopy{"beginCopy", &OutputLifecycle::beginCopy};
constexpr Transition kClose{"close", &OutputLifecycle::close};
constexpr Transition kDiscard{"discard", &OutputLifecycle::discard};
constexpr Transition kGather{"gatherOutlines", &OutputLifecycle::gatherOutlines};
constexpr Transition kWritten{"outlinesWritten", &OutputLifecycle::outlinesWritten};

// A lifecycle that went through steps; trace names them.
OutputLifecycle after(const std::vector<Transition>& steps, std::string& trace) {
    OutputLifecycle life;
    for (const Transition& step : steps) {
        (life.*step.step)();
        trace += std::string(step.name) + " ";
    }
    return life;
}

struct LifeCase {
    std::vector<Transition> steps;
    Stage stage;
};

// A transition that does not follow from the stage leaves it: nothing
// starts again or becomes a copy once ended, and a closing that failed ends
// discarded.
TEST(OutputLifecycle, TransitionsOnlyFromTheirStages) {
    const LifeCase cases[] = {
        {{}, Stage::notStarted},
        {{kBeginCopy, kClose, kDiscard}, Stage::notStarted},
        {{kStart}, Stage::joining},
        {{kStart, kStart}, Stage::joining},
        {{kStart, kBeginCopy}, Stage::copying},
        {{kStart, kBeginCopy, kBeginCopy, kClose}, Stage::closed},
        {{kStart, kClose, kBeginCopy, kStart}, Stage::closed},
        {{kStart, kClose, kDiscard}, Stage::discarded},
        {{kStart, kDiscard, kClose, kStart}, Stage::discarded},
    };
    for (const LifeCase& c : cases) {
        std::string trace;
        const OutputLifecycle life = after(c.steps, trace);
        SCOPED_TRACE(trace);
        EXPECT_EQ(life.stage(), c.stage);
        EXPECT_EQ(life.isStarted(), c.stage != Stage::notStarted);
        EXPECT_EQ(life.isCopying(), c.stage == Stage::copying);
        EXPECT_EQ(life.hasEnded(), c.stage == Stage::closed || c.stage == Stage::discarded);
    }
}

struct OutlinesCase {
    std::vector<Transition> steps;
    OutputLifecycle::Outlines outlines;
    bool mayWrite;
};

// Bookmarks are written once, after they were gathered and before the output
// ends; more gathered after that leaves them written.
TEST(OutputLifecycle, BookmarksAreWrittenOnceBeforeTheEnd) {
    using Outlines = OutputLifecycle::Outlines;
    const OutlinesCase cases[] = {
        {{kStart}, Outlines::none, false},
        {{kStart, kWritten}, Outlines::none, false},
        {{kStart, kGather}, Outlines::gathered, true},
        {{kStart, kBeginCopy, kGather, kGather}, Outlines::gathered, true},
        {{kStart, kGather, kWritten}, Outlines::written, false},
        {{kStart, kGather, kWritten, kGather}, Outlines::written, false},
        {{kStart, kGather, kClose, kWritten}, Outlines::gathered, false},
        {{kStart, kGather, kDiscard}, Outlines::gathered, false},
    };
    for (const OutlinesCase& c : cases) {
        std::string trace;
        const OutputLifecycle life = after(c.steps, trace);
        SCOPED_TRACE(trace);
        EXPECT_EQ(life.outlines(), c.outlines);
        EXPECT_EQ(life.mayWriteOutlines(), c.mayWrite);
    }
}

// Closed or discarded, an output refuses every insertion and copy; closing
// again tells what the closing came to, and a discarded output was never
// written, which closing it afterwards does not hide.
TEST(OutputLifecycle, AnEndedOutputTakesNothingMore) {
    for (const bool discarding : {false, true}) {
        SCOPED_TRACE(discarding ? "discarded" : "closed");
        ScratchFolder folder;
        writeFile(folder / "in.pdf", pdf_test_files::flatPdf(2));
        const fs::path path = folder / "out.pdf";
        PdfOutput output(path.string());
        PdfInput input((folder / "in.pdf").string());
        ObjectCopier copier = output.copierFor(input);
        ASSERT_EQ(output.insertFile(input).pages, 2);
        if (discarding)
            output.discard();
        else
            ASSERT_TRUE(output.close());

        EXPECT_TRUE(output.isOpen()) << "it was started";
        PdfInput late((folder / "in.pdf").string());
        EXPECT_EQ(output.insertFile(late).error, FileError::closed);
        EXPECT_EQ(output.insertPage(copier, 1), PageInsertion::outputClosed);
        EXPECT_EQ(output.copyFile(late).inputError, FileError::closed);
        EXPECT_FALSE(output.writeOutlines());
        EXPECT_EQ(output.pageCount(), 2);
        EXPECT_EQ(output.close(), !discarding);
        EXPECT_EQ(fs::exists(path), !discarding);
    }
}

}  // namespace
