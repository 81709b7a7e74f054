// A small JSON reader for the replay dumps in tests.
#pragma once
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Turns a JSON text into a tree of Json values by recursive descent. Parse owns one cursor, which
// ParseValue and SkipSpace take by reference and move on, so a nested value leaves it where its
// container has to continue. kind tells which member holds the value, and the others keep their
// defaults. Parse errors are thrown as std::runtime_error, so a caller gets a whole tree or none.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    const Json& operator[](const std::string& key) const {
        auto it = fields.find(key);
        if (it == fields.end()) throw std::runtime_error("no field " + key);
        return it->second;
    }
    // An index past the end throws std::out_of_range through at().
    const Json& operator[](std::size_t index) const { return items.at(index); }
    double num() const { return number; }
    // Anything but an array counts its fields, so a number, a string or null has size 0.
    std::size_t size() const { return kind == Array ? items.size() : fields.size(); }
    bool has(const std::string& key) const { return fields.count(key) != 0; }

    static Json Parse(const std::string& source) {
        std::size_t at = 0;
        Json value = ParseValue(source, at);
        SkipSpace(source, at);
        // For "1 2" the cursor rests on index 2 of 3 after the first value, so the text is
        // refused.
        if (at != source.size()) throw std::runtime_error("trailing text in JSON");
        return value;
    }

private:
    static void SkipSpace(const std::string& s, std::size_t& at) {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) ++at;
    }
    static Json ParseValue(const std::string& s, std::size_t& at) {
        SkipSpace(s, at);
        if (at >= s.size()) throw std::runtime_error("unexpected end of JSON");
        Json v;
        char c = s[at];
        if (c == '{') {
            v.kind = Object;
            ++at;
            SkipSpace(s, at);
            // With the cursor at the end, s[at] on a const string reads as '\0', so a lone "{"
            // goes on to ParseValue, which throws.
            if (s[at] == '}') {
                ++at;
                return v;
            }
            for (;;) {
                Json key = ParseValue(s, at);
                SkipSpace(s, at);
                if (s[at++] != ':') throw std::runtime_error("expected ':'");
                // A repeated key overwrites the earlier value.
                v.fields[key.text] = ParseValue(s, at);
                SkipSpace(s, at);
                char sep = s[at++];
                if (sep == '}') return v;
                if (sep != ',') throw std::runtime_error("expected ','");
            }
        }
        if (c == '[') {
            v.kind = Array;
            ++at;
            SkipSpace(s, at);
            if (s[at] == ']') {
                ++at;
                return v;
            }
            for (;;) {
                v.items.push_back(ParseValue(s, at));
                SkipSpace(s, at);
                char sep = s[at++];
                if (sep == ']') return v;
                if (sep != ',') throw std::runtime_error("expected ','");
            }
        }
        if (c == '"') {
            v.kind = String;
            ++at;
            while (at < s.size() && s[at] != '"') v.text += s[at++];
            ++at;
            return v;
        }
        // compare stops at the end of the text, so a short tail such as "tr" is simply unequal.
        if (s.compare(at, 4, "true") == 0) {
            at += 4;
            v.kind = Bool;
            v.boolean = true;
            // Lets num() read true as 1; false keeps the default 0.
            v.number = 1;
            return v;
        }
        if (s.compare(at, 5, "false") == 0) {
            at += 5;
            v.kind = Bool;
            return v;
        }
        if (s.compare(at, 4, "null") == 0) {
            at += 4;
            return v;
        }
        char* end = nullptr;
        v.number = std::strtod(s.c_str() + at, &end);
        // strtod leaves end at its start when it finds no number there.
        if (end == s.c_str() + at) throw std::runtime_error("bad JSON value");
        v.kind = Number;
        at = static_cast<std::size_t>(end - s.c_str());
        return v;
    }
};
