/*
 * Turns an input's refusal into one diagnostic on the error stream and hands a run's security and
 * information settings to an output in a single call. reportRefusal maps each refusal reason to
 * its own diagnostic carrying the file name. Where the reason has them, it adds the handler name,
 * or the dictionary version, revision and key bits. applyOutputSettings forwards the settings as
 * they are.
 */
#include "run/run_steps.h"

#include "common/messages.h"
#include "input/pdf_input.h"
#include "output/pdf_output.h"

namespace folvane {

void reportRefusal(const std::string& name, const InputRefusal& refusal) {
    const char* path = name.c_str();
    switch (refusal.reason) {
        // A refusal with no reason prints nothing, so a caller may report whatever refusal it
        // holds without testing it first.
        case InputRefusal::none: break;
        case InputRefusal::crossReferenceStream: diagnostic(kDiagnosticCrossReferenceStream, path); break;
        case InputRefusal::hybridCrossReference: diagnostic(kDiagnosticHybridCrossReference, path); break;
        case InputRefusal::noTable: diagnostic(kDiagnosticNoReadableTable, path); break;
        case InputRefusal::unreadableEncryption: diagnostic(kDiagnosticUnreadableEncryption, path); break;
        case InputRefusal::aesEncryption: diagnostic(kDiagnosticAesEncryption, path); break;
        case InputRefusal::unknownHandler: diagnostic(kDiagnosticUnknownHandler, path, refusal.handler.c_str()); break;
        case InputRefusal::unsupportedEncryption:
            diagnostic(kDiagnosticUnsupportedEncryption, path, refusal.version, refusal.revision, refusal.keyBits);
            break;
    }
}

void applyOutputSettings(PdfOutput& file, const RunSettings& settings) {
    file.setSecurityAndInfo(settings.userPassword, settings.ownerPassword, settings.neverEncrypt,
                            settings.restrictionLetters, settings.keyLength, settings.informationPairs);
}

}  // namespace folvane
