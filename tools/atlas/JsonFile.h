// Reads a JSON file for the build tools, with errors that name the file and the line.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

class JsonFile {
public:
    // False and `error` = "<file>:<line>: <problem>" when the file is missing or malformed.
    static bool read(const std::filesystem::path& file, nlohmann::json& out, std::string& error);
    // The whole file as text; false when it cannot be read.
    static bool readText(const std::filesystem::path& file, std::string& out);
};
