/*
 * Looks up translations of English texts, loaded from PO files. wantedLanguages() turns an option
 * or the locale variables into an ordered list of names, and Texts::use() loads the first file in
 * that list that can be read and parsed. parsePo() keeps only finished, non-empty entries whose
 * printf conversions match the English. tr() then answers from the loaded map and falls back to
 * the English text itself, so a missing or rejected translation still yields something to show.
 */
#include "engine/core/Texts.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// The conversions of a printf format in order ("%i", "%s", ...; "%%" is none), or false
// when a '%' starts no conversion the pattern knows.
bool conversions(const std::string& format, std::vector<std::string>& found) {
    static const std::regex pattern(
        R"(%[-+ #0]*[0-9]*(?:\.[0-9]+)?(?:hh|h|ll|l|z|j|t)?[diouxXeEfgGcsp%])");
    size_t covered = 0;
    for (std::sregex_iterator it(format.begin(), format.end(), pattern), end; it != end; ++it) {
        const std::string conversion = it->str();
        // Counts the percent signs the pattern accounts for. "50%% of %d" has three: two in "%%"
        // and one in "%d". A sign left over, as in "%*d", makes the final comparison fail.
        covered += static_cast<size_t>(std::count(conversion.begin(), conversion.end(), '%'));
        if (conversion != "%%") found.push_back(conversion);
    }
    return covered == static_cast<size_t>(std::count(format.begin(), format.end(), '%'));
}

// A translation may replace its English text when both have the same conversions.
bool sameConversions(const std::string& english, const std::string& translation) {
    std::vector<std::string> a, b;
    const bool goodA = conversions(english, a);
    // Order matters too: "%s %d" and "%d %s" differ, since the arguments are passed in the English
    // order.
    return conversions(translation, b) == goodA && a == b;
}

// One quoted PO string ("..." with \n, \t, \", \\), appended to `out`.
bool readQuoted(const std::string& line, size_t at, std::string& out) {
    if (at >= line.size() || line[at] != '"') return false;
    size_t i = at + 1;
    for (; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] != '\\') {
            out += line[i];
            continue;
        }
        // Steps onto the escaped character, so that \" does not end the loop as a closing quote
        // would. A backslash at the line's end is malformed.
        if (++i >= line.size()) return false;
        switch (line[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                return false;
        }
    }
    // The loop ran off the line without meeting a closing quote.
    if (i >= line.size()) return false;
    for (size_t j = i + 1; j < line.size(); ++j)
        if (line[j] != ' ' && line[j] != '\t' && line[j] != '\r') return false;
    return true;
}

}  // namespace

Texts& Texts::instance() {
    static Texts texts;
    return texts;
}

// Reads line by line, collecting one entry in `e` until the next entry's first keyword closes it.
// The first malformed line ends the parse with false and the reason in `why`; `out` may then
// already hold earlier entries.
bool Texts::parsePo(const std::string& text, std::map<std::string, std::string>& out,
                    std::string& why) {
    struct Entry {
        std::string id, str;
        bool fuzzy = false, skip = false, hasId = false, hasStr = false;
    };
    Entry e;
    std::string* open = nullptr;  // the string a continuation line extends
    std::string scratch;          // the strings that are read and not kept
    bool nextFuzzy = false;
    auto finish = [&] {
        // The file's header has an empty msgid and an untranslated text an empty msgstr; neither
        // is stored. If a msgid occurs twice, the later usable translation wins.
        if (e.hasId && e.hasStr && !e.fuzzy && !e.skip && !e.id.empty() && !e.str.empty()) {
            if (!sameConversions(e.id, e.str))
                log("texts: the translation of \"%s\" does not keep its %% conversions: the "
                    "English "
                    "text is used",
                    e.id.c_str());
            else
                out[e.id] = e.str;
        }
        e = Entry{};
        open = nullptr;
    };
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        auto bad = [&](const char* what) {
            why = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (line[first] == '#') {
            // The flag comment stands before its entry, so it is held in nextFuzzy until the next
            // msgctxt or msgid.
            if (line.compare(first, 2, "#,") == 0 && line.find("fuzzy") != std::string::npos)
                nextFuzzy = true;
            continue;
        }
        if (line[first] == '"') {
            if (!open) return bad("a string outside an entry");
            if (!readQuoted(line, first, *open)) return bad("a malformed string");
            continue;
        }
        const size_t space = line.find_first_of(" \t", first);
        const std::string keyword = line.substr(first, space - first);
        // Without an opening quote this is a position at or past the line's end, which
        // readQuoted() rejects.
        const size_t value = space == std::string::npos ? line.size() : line.find('"', space);
        if (keyword == "msgctxt" || keyword == "msgid") {
            if (keyword == "msgid" && e.hasId && !e.hasStr) return bad("msgid without msgstr");
            // A msgid that follows its own msgctxt stays in the same entry and so keeps the skip
            // mark; only a finished entry is closed here.
            if (e.hasStr || (keyword == "msgctxt" && e.hasId)) finish();
            // Keeps a flag already taken by the msgctxt line when the msgid line of the same entry
            // comes with none.
            e.fuzzy = e.fuzzy || nextFuzzy;
            nextFuzzy = false;
            scratch.clear();
            if (keyword == "msgctxt") {
                e.skip = true;  // one meaning a text: contexts are not used
                open = &scratch;
            } else {
                e.hasId = true;
                open = &e.id;
            }
            if (!readQuoted(line, value, *open)) return bad("a malformed string");
        } else if (keyword == "msgid_plural" || keyword.rfind("msgstr[", 0) == 0) {
            e.skip = true;  // no plurals: the game's texts have none
            // Any msgstr[n] counts as the entry's msgstr, so the next msgid is not refused as
            // following an unfinished one.
            e.hasStr = e.hasStr || keyword != "msgid_plural";
            scratch.clear();
            open = &scratch;
            if (!readQuoted(line, value, *open)) return bad("a malformed string");
        } else if (keyword == "msgstr") {
            if (!e.hasId) return bad("msgstr without msgid");
            e.hasStr = true;
            if (!readQuoted(line, value, e.str)) return bad("a malformed string");
            open = &e.str;
        } else {
            return bad("not a PO line");
        }
    }
    if (e.hasId && !e.hasStr) {
        why = "the last msgid has no msgstr";
        return false;
    }
    // No keyword follows the last entry, so it is stored here.
    finish();
    return true;
}

std::string Texts::use(const std::vector<std::string>& languages) {
    clear();
    for (const std::string& language : languages) {
        // Stops instead of skipping: English needs no file, so the list "en", "fr" never loads
        // French.
        if (language.empty() || language == "en" || language.rfind("en_", 0) == 0) break;
        // Language names are letters and '_' only: a name cannot reach outside texts/.
        bool plain = true;
        for (char c : language)
            plain = plain && (std::isalpha(static_cast<unsigned char>(c)) || c == '_');
        if (!plain) continue;
        std::string why;
        const auto text = FileUtils::instance().readText("texts/" + language + ".po", &why);
        if (!text) continue;
        // Parsed into a map of its own, so a file that fails halfway leaves nothing in entries_.
        std::map<std::string, std::string> entries;
        if (!parsePo(*text, entries, why)) {
            log("texts: texts/%s.po: %s: skipped", language.c_str(), why.c_str());
            continue;
        }
        entries_ = std::move(entries);
        language_ = language;
        break;
    }
    return language_;
}

void Texts::clear() {
    entries_.clear();
    language_ = "en";
}

// On a miss the result is the argument itself, so a reference obtained from a temporary string
// must not be kept. A hit refers into entries_, which use() and clear() empty.
const std::string& Texts::tr(const std::string& english) const {
    const auto it = entries_.find(english);
    return it == entries_.end() ? english : it->second;
}

// A non-empty option replaces the environment entirely. Otherwise the first non-empty one of
// LC_ALL, LC_MESSAGES and LANG gives the locale.
std::vector<std::string> wantedLanguages(const std::string& option,
                                         const std::function<const char*(const char*)>& getenv) {
    auto value = [&](const char* name) {
        const char* v = getenv(name);
        return std::string(v ? v : "");
    };
    std::vector<std::string> names;
    auto split = [&](const std::string& list) {
        std::stringstream s(list);
        std::string name;
        while (std::getline(s, name, ':'))
            if (!name.empty()) names.push_back(name);
    };
    if (!option.empty()) {
        split(option);
    } else {
        std::string locale = value("LC_ALL");
        if (locale.empty()) locale = value("LC_MESSAGES");
        if (locale.empty()) locale = value("LANG");
        const bool plainC =
            locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
        // Returns before LANGUAGE is read, so that list has no effect under a plain C locale.
        if (plainC) return {};
        // LANGUAGE goes ahead of the locale: "de:fr" with the locale "fr_FR.UTF-8" yields de, fr,
        // fr_FR, the second fr being dropped as a duplicate.
        split(value("LANGUAGE"));
        names.push_back(locale);
    }
    // "fr_FR.UTF-8@euro" -> "fr_FR", "fr"; "fr-FR" (a browser's) is "fr_FR".
    std::vector<std::string> out;
    auto add = [&](const std::string& n) {
        for (const std::string& o : out)
            if (o == n) return;
        out.push_back(n);
    };
    for (std::string n : names) {
        n = n.substr(0, n.find_first_of(".@"));
        for (char& c : n)
            if (c == '-') c = '_';
        if (n.empty()) continue;
        add(n);
        const size_t underscore = n.find('_');
        // The bare language comes right after its regional form, so the regional file is tried
        // first.
        if (underscore != std::string::npos) add(n.substr(0, underscore));
    }
    return out;
}

}  // namespace engine
