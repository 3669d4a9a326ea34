// Reading back an output that the assembler wrote (not encrypted): its
// objects by number as plain text, and the numbers they refer to.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace written_pdf {

struct WrittenObject {
    std::string whole;  // from "n 0 obj" through "endobj" and its line end
    std::string body;   // between "obj" and "endobj"
};

class WrittenPdf {
public:
    explicit WrittenPdf(std::string fileBytes) : bytes(std::move(fileBytes)) {
        std::size_t pos = 0;
        while ((pos = bytes.find(" 0 obj", pos)) != std::string::npos) {
            std::size_t start = pos;
            while (start > 0 && bytes[start - 1] >= '0' && bytes[start - 1] <= '9') --start;
            const bool atLineStart = start < pos && (start == 0 || bytes[start - 1] == '\n');
            const std::size_t end = bytes.find("endobj", pos);
            if (!atLineStart || end == std::string::npos) {
                pos += 6;
                continue;
            }
            std::size_t after = end + 6;
            while (after < bytes.size() && (bytes[after] == '\r' || bytes[after] == '\n')) ++after;
            const int number = std::atoi(bytes.c_str() + start);
            objects[number].push_back(
                WrittenObject{bytes.substr(start, after - start), bytes.substr(pos + 6, end - pos - 6)});
            pos = after;
        }
    }

    // The body of object n (its last copy), empty when the file has none.
    std::string body(int n) const {
        auto found = objects.find(n);
        return found == objects.end() ? std::string() : found->second.back().body;
    }
    std::string whole(int n) const {
        auto found = objects.find(n);
        return found == objects.end() ? std::string() : found->second.back().whole;
    }
    // How many times object n is written.
    std::size_t copies(int n) const {
        auto found = objects.find(n);
        return found == objects.end() ? 0 : found->second.size();
    }

    // The trailer's /Root (the last trailer's).
    int root() const {
        const std::size_t at = bytes.rfind("/Root ");
        return at == std::string::npos ? 0 : std::atoi(bytes.c_str() + at + 6);
    }

    std::string bytes;
    std::map<int, std::vector<WrittenObject>> objects;
};

// The object number after key ("/Names 12 0 R" gives 12); 0 when absent.
inline int referenceAfter(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key + " ");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + key.size() + 1);
}

// The numbers of "n 0 R" references inside the array that follows key.
inline std::vector<int> referencesInArray(const std::string& text, const std::string& key) {
    std::vector<int> numbers;
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return numbers;
    const std::size_t open = text.find('[', at);
    const std::size_t close = text.find(']', open);
    if (open == std::string::npos || close == std::string::npos) return numbers;
    const std::string inside = text.substr(open + 1, close - open - 1);
    static const std::regex reference(R"((\d+) (\d+) R)");
    for (std::sregex_iterator it(inside.begin(), inside.end(), reference), end; it != end; ++it)
        numbers.push_back(std::stoi((*it)[1]));
    return numbers;
}

}  // namespace written_pdf
