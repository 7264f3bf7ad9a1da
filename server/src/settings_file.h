#pragma once
// The server's settings file: its lines become options ahead of the command line's.
#include <string>
#include <vector>

namespace mirelune {

// One word of the option list, with where it was written ("FILE:LINE"; empty on the command line)
// so an error can point at the line.
struct OptionWord {
    std::string text;
    std::string origin;
};

// Reads "key = value" lines, the key a long option name without its dashes; a key alone turns a
// flag on. Blank lines and lines starting with "#" are skipped. Each setting becomes one word
// "--key=value" (or "--key"). Throws std::runtime_error naming the file and line.
std::vector<OptionWord> readSettingsFile(const std::string &path);

// The words after the program name: those of the file named by "--config FILE" first, then the
// command line's without that option, so an option given on the command line wins (a repeatable
// one adds to the file's).
std::vector<OptionWord> optionWords(int argc, const char *const *argv);

} // namespace mirelune
