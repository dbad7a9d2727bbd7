#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json/long_list.h"
#include "json/writer.h"

namespace {

// An element whose depth varies: its kids are elements too.
struct Entry {
    std::string name;
    std::vector<double> values;
    std::vector<Entry> kids;
    bool operator==(const Entry&) const = default;
};

// The same document read with the long-list reader and with the list reader.
struct SharedDoc {
    std::vector<Entry> entries;
};
struct PlainDoc {
    std::vector<Entry> entries;
};

}  // namespace

namespace core::json {

template <>
struct Record<Entry> {
    static constexpr std::string_view name = "Entry";
    static constexpr auto fields =
        json::fields(required("name", &Entry::name), field("values", &Entry::values), field("kids", &Entry::kids));
};

template <>
struct Record<SharedDoc> {
    static constexpr std::string_view name = "Doc";
    static constexpr auto fields = json::fields(field("entries", &SharedDoc::entries, read_long_list<Entry>));
};

template <>
struct Record<PlainDoc> {
    static constexpr std::string_view name = "Doc";
    static constexpr auto fields = json::fields(field("entries", &PlainDoc::entries));
};

}  // namespace core::json

using namespace core;

namespace {

// A document long enough to be shared out in parts (a few megabytes), written as
// the program writes its files.
std::string long_document() {
    json::Value entries = json::Value::array();
    for (int i = 0; i < 16000; ++i) {
        json::Value values = json::Value::array();
        for (int k = 0; k < 4; ++k) values.push(0.25 * i + k);
        json::Value kids = json::Value::array();
        if (i % 7 == 0) kids.push(json::Value(json::Value::Object{{"name", "kid"}, {"values", json::Value::Array{1.5}}}));
        entries.push(json::Value(json::Value::Object{
            {"name", "entry " + std::to_string(i)}, {"values", std::move(values)}, {"kids", std::move(kids)}}));
    }
    json::Value doc(json::Value::Object{{"entries", std::move(entries)}});
    return json::to_pretty_string(doc);
}

// The same text without line breaks and indentation.
std::string on_one_line(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            out += text[i];
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    }
    return out;
}

// Replaces the first `what` at or after `fraction` of the text by `with`.
std::string changed_at(std::string text, double fraction, std::string_view what, std::string_view with) {
    const std::size_t at = text.find(what, static_cast<std::size_t>(fraction * static_cast<double>(text.size())));
    if (at == std::string::npos) return {};
    return text.replace(at, what.size(), with);
}

std::string replaced_everywhere(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        out.append(text.substr(from, at - from)).append(with);
        from = at + what.size();
    }
    return out.append(text.substr(from));
}

// An entry holding kids nested `levels` deep.
std::string nested_kids(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "{\"name\": \"deep\", \"kids\": [";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s;
}

}  // namespace

// Read in parts on several threads, a long list gives the values, the failures and
// their positions of the same list read in order, wherever in it a fault lies: in
// the first part, in later ones, at the separator between two elements, in a
// string's UTF-8, in the depth of an element; and where the line layout leads the
// parts to start inside an element.
TEST(JsonLongList, ReadInPartsAsInOrder) {
    const std::string doc = long_document();
    ASSERT_GT(doc.size(), std::size_t{2} << 20);
    struct Case {
        std::string name;
        std::function<std::string()> text;
        bool ok;
    };
    std::vector<Case> cases = {
        {"as written", [&] { return doc; }, true},
        {"on one line", [&] { return on_one_line(doc); }, true},
        {"carriage returns", [&] { return replaced_everywhere(doc, "\n", "\r\n"); }, true},
        // Elements inside elements laid out as the list's own, many times over: the
        // parts start inside elements.
        {"inner elements indented as the list's",
         [&] {
             return replaced_everywhere(doc, "\"kids\": [\n        {",
                                        "\"kids\": [\n    {\"name\": \"a\"},\n    {\"name\": \"b\"},\n        {");
         },
         true},
        {"bad UTF-8 in a skipped value",
         [&] { return changed_at(doc, 0.6, "\"values\": [", "\"zz\": \"\xff\", \"values\": ["); }, true},
        {"deepest nesting allowed", [&] { return changed_at(doc, 0.7, "\"kids\": []", "\"kids\": [" + nested_kids(61) + "]"); },
         true},
    };
    for (const double at : {0.0, 0.2, 0.45, 0.5, 0.8, 0.99}) {
        const std::string where = " at " + std::to_string(at);
        cases.push_back({"syntax" + where, [&doc, at] { return changed_at(doc, at, "\"values\": [", "\"values\": [x"); }, false});
        cases.push_back({"missing comma" + where, [&doc, at] { return changed_at(doc, at, "},\n    {", "}\n    {"); }, false});
        cases.push_back({"wrong type" + where, [&doc, at] { return changed_at(doc, at, "\"name\": \"entry", "\"name\": 1, \"n\": \"entry"); }, false});
        cases.push_back({"bad UTF-8" + where, [&doc, at] { return changed_at(doc, at, "\"entry ", "\"\xc3(entry "); }, false});
        cases.push_back({"nested too deep" + where,
                         [&doc, at] { return changed_at(doc, at, "\"kids\": []", "\"kids\": [" + nested_kids(62) + "]"); },
                         false});
    }
    cases.push_back({"trailing comma", [&] { return changed_at(doc, 0.9, "}\n  ]", "},\n  ]"); }, false});
    cases.push_back({"cut short", [&] { return doc.substr(0, doc.size() / 2 + 1); }, false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text();
        ASSERT_FALSE(text.empty());
        auto shared = json::read_document<SharedDoc>(text);
        auto plain = json::read_document<PlainDoc>(text);
        EXPECT_EQ(plain.ok(), c.ok) << (plain.ok() ? "" : plain.error());
        if (plain.ok() && shared.ok())
            EXPECT_TRUE(shared->entries == plain->entries);
        else
            EXPECT_EQ(shared.ok() ? "" : shared.error(), plain.ok() ? "" : plain.error());
    }
}
