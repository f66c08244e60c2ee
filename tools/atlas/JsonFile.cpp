/*
 * Loads a file into memory in one go and parses it as JSON, turning the parser's exception into a
 * false result and a message.
 */
#include "JsonFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>

bool JsonFile::readText(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool JsonFile::read(const std::filesystem::path& file, nlohmann::json& out, std::string& error) {
    std::string text;
    if (!readText(file, text)) {
        error = file.string() + ": cannot be read";
        return false;
    }
    try {
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser counts bytes; people count lines.
        size_t at = std::min(e.byte, text.size());
        size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
        error = file.string() + ":" + std::to_string(line) + ": " + e.what();
        return false;
    }
    return true;
}
