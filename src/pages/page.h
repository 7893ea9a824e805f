// SPDX-License-Identifier: MIT
// A shop page parsed by the HTML5 tree-building rules, and the few queries the readers need.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct GumboInternalNode;
struct GumboInternalOutput;

namespace kavri {

using PageNode = GumboInternalNode;

enum class Tag { Table, Tbody, Tr, Td };

class Page {
public:
    // Parses the page's bytes as UTF-8 without any conversion, by the HTML5 rules with scripting
    // enabled (the content of noscript is text). Bytes that are not valid UTF-8 come back unchanged
    // from text(). Time and memory grow faster than the page on some pages: untrusted pages are
    // parsed only in the page worker, which has limits on both.
    [[nodiscard]] static Page parse(std::string bytes);

    Page(Page&&) noexcept;
    Page& operator=(Page&&) noexcept;
    ~Page();

    [[nodiscard]] const PageNode* document() const;
    // What the parser read: the page with its carried bytes. The tree's source positions point here.
    [[nodiscard]] std::string_view parsedBytes() const;

    // Elements below `start` (not `start` itself) with the tag `tag`, in document order.
    [[nodiscard]] static std::vector<const PageNode*> descendants(const PageNode* start, Tag tag);
    // The same, keeping only those with an ancestor, anywhere up to the document, that has the
    // tag `ancestor`: the selector "ancestor tag" run from `start`.
    [[nodiscard]] static std::vector<const PageNode*> descendantsWithin(const PageNode* start, Tag tag, Tag ancestor);
    // The same for the selector "#id tag": the ancestor is the element whose id is `id`.
    [[nodiscard]] static std::vector<const PageNode*> descendantsWithinId(const PageNode* start, Tag tag,
                                                                          std::string_view id);

    // The element's "id" attribute, empty when it has none. Bytes that the parse carried stay
    // carried: never ASCII, so that a comparison with an ASCII id tells the same as the page's bytes.
    [[nodiscard]] static std::string_view id(const PageNode* element);
    // Every text node below the element, in document order, joined as they are; comments do not
    // count, the contents of script, style and noscript do.
    [[nodiscard]] static std::string text(const PageNode* element);

    // The tree as the html5lib tree-construction tests write theirs ("| <html>" and so on), each
    // text as text() gives it.
    [[nodiscard]] std::string treeDump() const;

    // The page's bytes behind a text of the parse tree (an attribute's value, a comment): bytes the
    // parse carried, turned back; `asWritten` where the tokenizer took no character references
    // (comments, raw text), which text() decides for itself.
    [[nodiscard]] static std::string pageBytes(std::string_view parsed, bool asWritten);

private:
    Page();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri
