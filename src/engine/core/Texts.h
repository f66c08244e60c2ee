// The texts on screen in the player's language.
//
// A catalogue is one PO file a language in the data tree (texts/<language>.po): the English
// text is the key (msgid), the translation its value (msgstr). A text the catalogue lacks,
// or leaves empty or fuzzy, stays English, so a screen nobody translated yet still reads
// well. A translation of a printf format must keep the English one's conversions in the
// same order, or the English format is used (a wrong one would read the wrong arguments).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class Texts {
public:
    static Texts& instance();

    // Reads PO text into `out` (English -> translation). False, with `why` naming the line,
    // when the text is not PO; entries without a usable translation are left out.
    static bool parsePo(const std::string& text, std::map<std::string, std::string>& out,
                        std::string& why);

    // Uses the first of `languages` ("fr_FR", "fr", ...) that has a catalogue in the data
    // tree; English when none has (or for "en", "C", ""). Returns the language used.
    std::string use(const std::vector<std::string>& languages);
    // "en" when no catalogue is in use.
    const std::string& language() const { return language_; }
    void clear();

    // The translation of `english`, or `english` itself.
    const std::string& tr(const std::string& english) const;

private:
    std::map<std::string, std::string> entries_;
    std::string language_ = "en";
};

// The languages asked for, best first: `option` (--lang), else the environment as gettext
// reads it: LANGUAGE (a colon list) unless the locale is C or POSIX, then the first set of
// LC_ALL, LC_MESSAGES, LANG. "fr_FR.UTF-8@euro" gives "fr_FR" then "fr".
std::vector<std::string> wantedLanguages(const std::string& option,
                                         const std::function<const char*(const char*)>& getenv);

inline const std::string& tr(const std::string& english) { return Texts::instance().tr(english); }

}  // namespace engine
