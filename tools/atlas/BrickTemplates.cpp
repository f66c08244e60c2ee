/*
 * Turns a brick manifest into finished SVG texts held in memory. expand() first loads the
 * templates and the colour and step tables, then combines each shape with each colour and each
 * step, adding one grey picture per shape when the manifest has "grey". For each picture
 * frameFrom() builds the frame name and fill() the SVG text. The first problem stops the run with
 * a message in `error`, and pictures appended before it stay in `out`.
 */
#include "BrickTemplates.h"

#include <map>

#include "JsonFile.h"

namespace {

using Tokens = std::map<std::string, std::string>;

// The search goes on after the inserted text, so a replacement that itself holds `from` is not
// expanded again and the loop ends. `from` must not be empty, since an empty string matches
// everywhere.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Numbers are taken as their JSON text, so 0.5 becomes "0.5"; a bool, null, array or object fails
// the table. On failure `out` may already hold some of the entries.
bool readTokens(const nlohmann::json& obj, Tokens& out) {
    if (!obj.is_object()) return false;
    for (auto& [key, value] : obj.items()) {
        if (value.is_string())
            out[key] = value.get<std::string>();
        else if (value.is_number())
            out[key] = value.dump();
        else
            return false;
    }
    return true;
}

// Fills the template; false with the first token name left when one is unfilled.
bool fill(const std::string& templ, const Tokens& tokens, std::string& out, std::string& missing) {
    out = templ;
    // Keys go in sorted order: a value that holds @B@ is still filled when it belongs to key A,
    // but is left over and reported when it belongs to key C.
    for (auto& [key, value] : tokens) out = replaceAll(out, "@" + key + "@", value);
    size_t at = out.find('@');
    while (at != std::string::npos) {
        size_t end = out.find('@', at + 1);
        if (end == std::string::npos) break;
        std::string name = out.substr(at + 1, end - at - 1);
        // Only capitals, digits and underscores make a token name, so other text between two @
        // signs is allowed to stay.
        bool isToken =
            !name.empty() &&
            name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789") == std::string::npos;
        if (isToken) {
            missing = name;
            return false;
        }
        // The closing @ of a pair that is no token may open the next one: in "a@b c@SIZE@" the
        // pair around "b c" is passed over and SIZE is still found.
        at = out.find('@', end);
    }
    return true;
}

// The pattern needs all three placeholders for the names to differ: without {step}, the steps of
// one colour share a name.
std::string frameFrom(std::string pattern, const std::string& shape, const std::string& colour,
                      const std::string& step) {
    pattern = replaceAll(pattern, "{shape}", shape);
    pattern = replaceAll(pattern, "{colour}", colour);
    return replaceAll(pattern, "{step}", step);
}

}  // namespace

bool BrickTemplates::expand(const std::filesystem::path& manifest, std::vector<GeneratedSvg>& out,
                            std::string& error) {
    nlohmann::json doc;
    if (!JsonFile::read(manifest, doc, error)) return false;
    const std::string where = manifest.string();
    auto bad = [&](const std::string& what) {
        error = where + ": " + what;
        return false;
    };
    if (!doc.is_object() || !doc.contains("frame") || !doc["frame"].is_string() ||
        !doc.contains("shapes") || !doc["shapes"].is_object() || !doc.contains("colours") ||
        !doc["colours"].is_object() || !doc.contains("steps") || !doc["steps"].is_object())
        return bad("needs \"frame\", \"shapes\", \"colours\" and \"steps\"");

    std::map<std::string, std::string> templates;
    for (auto& [shape, file] : doc["shapes"].items()) {
        if (!file.is_string()) return bad("shape \"" + shape + "\" must name a template file");
        std::string text;
        auto path = manifest.parent_path() / file.get<std::string>();
        if (!JsonFile::readText(path, text))
            return bad("template " + path.string() + " cannot be read");
        templates[shape] = text;
    }
    std::map<std::string, Tokens> colours, steps;
    // The entry is made before its tokens are read, so a colour or step with an empty table still
    // takes part in the combinations.
    for (auto& [name, obj] : doc["colours"].items())
        if (!readTokens(obj, colours[name]))
            return bad("colour \"" + name + "\" must map tokens to text");
    for (auto& [name, obj] : doc["steps"].items())
        if (!readTokens(obj, steps[name]))
            return bad("step \"" + name + "\" must map tokens to text");

    auto emit = [&](const std::string& shape, const Tokens& tokens, const std::string& frame) {
        GeneratedSvg g;
        g.frameName = frame;
        g.sourceName = (manifest.parent_path() / doc["shapes"][shape].get<std::string>()).string() +
                       " (" + frame + ")";
        std::string missing;
        if (!fill(templates[shape], tokens, g.svgText, missing)) {
            error = g.sourceName + ": token @" + missing + "@ is not filled in";
            return false;
        }
        out.push_back(std::move(g));
        return true;
    };

    // The maps are sorted, so the order is by shape, colour and step, with each shape's grey
    // picture last. Two shapes, three colours and two steps with grey give 2 * 3 * 2 + 2 = 14
    // pictures.
    for (auto& [shape, templ] : templates) {
        for (auto& [colour, colourTokens] : colours) {
            for (auto& [step, stepTokens] : steps) {
                Tokens t = colourTokens;
                // Where both tables name the same token, the step's text wins over the colour's.
                for (auto& kv : stepTokens) t[kv.first] = kv.second;
                if (!emit(shape, t,
                          frameFrom(doc["frame"].get<std::string>(), shape, colour, step)))
                    return false;
            }
        }
        if (doc.contains("grey")) {
            Tokens t;
            if (!readTokens(doc["grey"], t) || !doc.contains("greyFrame") ||
                !doc["greyFrame"].is_string())
                return bad("\"grey\" must map tokens to text and \"greyFrame\" name its frames");
            // The grey look has no steps, so {step} in its pattern becomes nothing and {colour}
            // becomes "grey".
            if (!emit(shape, t, frameFrom(doc["greyFrame"].get<std::string>(), shape, "grey", "")))
                return false;
        }
    }
    return true;
}
