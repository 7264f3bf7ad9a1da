/*
 * Turns a settings file into option words placed ahead of the command line's. readSettingsFile
 * reads the file line by line, skips blank and "#" lines, checks each key and emits "--key" or
 * "--key=value" tagged with "FILE:LINE". optionWords removes a single --config option from argv,
 * reads the named file and appends the remaining command-line words after its words.
 */
#include "settings_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace mirelune {

namespace {

// Strips spaces and tabs from both ends; an all-blank string gives an empty string.
std::string trimmed(const std::string &s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Only lowercase letters, digits and hyphens pass, and never a leading hyphen, because the two
// dashes are added when the word is built.
bool isOptionName(const std::string &key) {
    if (key.empty() || key.front() == '-') return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

} // namespace

std::vector<OptionWord> readSettingsFile(const std::string &path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    std::vector<OptionWord> words;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string origin = path + ":" + std::to_string(number);
        // Only the first line may carry this three-byte prefix, and it is removed before the
        // carriage-return and trim steps so the first key still parses.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        const std::string key = trimmed(line.substr(0, eq));
        if (!isOptionName(key))
            throw std::runtime_error(origin + ": expected \"key = value\" with a long option name as the key");
        if (key == "config") throw std::runtime_error(origin + ": a settings file cannot name another");
        // For example "port = 8080" gives "--port=8080", a bare "verbose" gives "--verbose", and
        // "name =" gives "--name=" with an empty value.
        words.push_back({eq == std::string::npos ? "--" + key : "--" + key + "=" + trimmed(line.substr(eq + 1)), origin});
    }
    if (in.bad()) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    return words;
}

std::vector<OptionWord> optionWords(int argc, const char *const *argv) {
    std::vector<OptionWord> given;
    std::string config;
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word != "--config" && !word.starts_with("--config=")) {
            given.push_back({word, {}});
            continue;
        }
        if (named) throw std::runtime_error("--config given twice");
        named = true;
        // "--config=" is nine characters long, so "--config=a.conf" yields "a.conf".
        if (word != "--config") config = word.substr(9);
        else if (i + 1 < argc) config = argv[++i];
        else throw std::runtime_error("--config needs a value");
        if (config.empty()) throw std::runtime_error("--config needs a file name");
    }
    if (!named) return given;
    std::vector<OptionWord> words = readSettingsFile(config);
    words.insert(words.end(), given.begin(), given.end());
    return words;
}

} // namespace mirelune
