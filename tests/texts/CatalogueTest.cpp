// The catalogue format, the choice of language and the fallback to English.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Texts.h"

namespace {

using Entries = std::map<std::string, std::string>;

// The whole map is compared, so an entry that ought to be skipped fails the test as surely as a
// missing one. Skipping is not an error: parsePo() must still return true.
TEST(Catalogue, ReadsWhatItCanTrustAndLeavesTheRestEnglish) {
    struct Case {
        const char* name;
        const char* po;
        Entries expected;
    };
    // In the last case a translation counts only if its conversions match the English ones in
    // kind, number and order. "NIVEAU %s" changes the kind, "%s : niveau %i" the order and "%i %i"
    // the number, and "100 %" ends in a bare percent sign, so those four are expected to be
    // absent. "50 %%" stays, since %% prints a percent sign and takes no argument.
    const Case cases[] = {
        {"plain entries, the header left out",
         "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\nmsgid \"Play\"\nmsgstr \"Jouer\"\n"
         "# a comment\nmsgid \"Yes\"\nmsgstr \"Oui\"\n",
         {{"Play", "Jouer"}, {"Yes", "Oui"}}},
        {"continued strings and escapes",
         "msgid \"\"\n\"Two \\\"words\\\"\"\nmsgstr \"Deux\"\n\" \\\"mots\\\"\\n\\\\\"\n",
         {{"Two \"words\"", "Deux \"mots\"\n\\"}}},
        {"fuzzy, empty, with a context or plural: not used",
         "#, fuzzy\nmsgid \"Help\"\nmsgstr \"Aide\"\n\nmsgid \"Theme\"\nmsgstr \"\"\n\n"
         "msgctxt \"menu\"\nmsgid \"Menu\"\nmsgstr \"Carte\"\n\n"
         "msgid \"%i ball\"\nmsgid_plural \"%i balls\"\nmsgstr[0] \"%i balle\"\n"
         "msgstr[1] \"%i balles\"\n\nmsgid \"Done\"\nmsgstr \"OK\"\n",
         {{"Done", "OK"}}},
        {"a format keeps its conversions, in order, or stays English",
         "msgid \"Level %i\"\nmsgstr \"Niveau %i\"\n\nmsgid \"LEVEL %i\"\nmsgstr \"NIVEAU %s\"\n\n"
         "msgid \"Level %i of %s\"\nmsgstr \"%s : niveau %i\"\n\n"
         "msgid \"Two %i\"\nmsgstr \"%i %i\"\n\nmsgid \"All\"\nmsgstr \"100 %\"\n\n"
         "msgid \"Half\"\nmsgstr \"50 %%\"\n",
         {{"Level %i", "Niveau %i"}, {"Half", "50 %%"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entries got;
        std::string why;
        ASSERT_TRUE(engine::Texts::parsePo(c.po, got, why)) << why;
        EXPECT_EQ(got, c.expected);
    }
}

// Each text must be refused, with a reason that contains the where fragment. What got holds after
// a refusal is left unchecked.
TEST(Catalogue, RefusesTextThatIsNotPoAndSaysWhere) {
    struct Case {
        const char* po;
        const char* where;
    };
    const Case cases[] = {
        {"\"loose string\"\n", "line 1"},
        {"msgid \"Play\"\nmsgid \"Yes\"\nmsgstr \"Oui\"\n", "line 2"},
        {"msgid \"Play\"\nmsgstr \"Jouer\"\nmsgfoo \"x\"\n", "line 3"},
        {"msgid \"Play\"\nmsgstr \"Jo\\uer\"\n", "line 2"},
        {"msgid \"Play\nmsgstr \"Jouer\"\n", "line 1"},
        {"msgstr \"Jouer\"\n", "line 1"},
        {"msgid \"Play\"\n", "msgstr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.po);
        Entries got;
        std::string why;
        EXPECT_FALSE(engine::Texts::parsePo(c.po, got, why));
        EXPECT_NE(why.find(c.where), std::string::npos) << why;
    }
}

TEST(Catalogue, LanguageComesFromTheOptionElseTheEnvironmentAsGettextReadsIt) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* option;
        Env env;
        std::vector<std::string> expected;
    };
    // The option beats the environment; then LC_ALL beats LC_MESSAGES, which beats LANG. LANGUAGE
    // goes before the locale's own names but counts only when a locale other than C is set. So
    // de:fr with fr_FR.UTF-8 gives de, fr, fr_FR: the locale's plain fr is already listed and is
    // not repeated. Encoding and @ suffixes are dropped.
    const Case cases[] = {
        {"fr", {{"LANG", "de_DE.UTF-8"}}, {"fr"}},
        {"fr-CA", {}, {"fr_CA", "fr"}},
        {"", {{"LANG", "fr_FR.UTF-8"}}, {"fr_FR", "fr"}},
        {"", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_BE@euro"}}, {"fr_BE", "fr"}},
        {"", {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, {"fr_FR", "fr"}},
        {"", {{"LANGUAGE", "de:fr"}, {"LANG", "fr_FR.UTF-8"}}, {"de", "fr", "fr_FR"}},
        {"", {{"LANGUAGE", "fr"}, {"LANG", "C"}}, {}},
        {"", {{"LANGUAGE", "fr"}, {"LC_ALL", "C.UTF-8"}}, {}},
        {"", {{"LANGUAGE", "fr"}}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("option ") + c.option);
        const Env& env = c.env;
        // Stands in for the process's environment, returning null for an unset name as the real
        // getenv() does. The pointers lead into env, which outlives the call.
        auto getenv = [&env](const char* name) -> const char* {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(engine::wantedLanguages(c.option, getenv), c.expected);
    }
}

TEST(Catalogue, UsesTheFirstLanguageWithACatalogueAndFallsBackToEnglish) {
    engine::FileUtils::instance().setDataRoot(TESSELLON_TEST_DATA_DIR);
    engine::Texts& texts = engine::Texts::instance();
    struct Case {
        std::vector<std::string> wanted;
        const char* used;
    };
    const Case cases[] = {
        {{"xx", "fr_FR", "fr"}, "fr"},
        {{"fr"}, "fr"},
        {{"en", "fr"}, "en"},  // English is a choice too: it stops the search
        {{"xx"}, "en"},
        {{"../texts/fr"}, "en"},  // a name is letters only: it cannot leave texts/
        {{}, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        EXPECT_EQ(texts.use(c.wanted), c.used);
        EXPECT_EQ(texts.language(), c.used);
    }
    // The last case left English in use, so French has to be chosen again before looking texts up.
    texts.use({"fr"});
    EXPECT_EQ(engine::tr("Classic"), "Classique");
    EXPECT_EQ(engine::tr("A text nobody translated yet"), "A text nobody translated yet");
    // Texts is shared by the whole process; clearing it also keeps French from leaking into later
    // tests.
    texts.clear();
    EXPECT_EQ(engine::tr("Classic"), "Classic");
}

}  // namespace
