// SPDX-License-Identifier: MIT
// A shop page parsed by the HTML5 tree-building rules, and the few queries the readers need.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct lxb_dom_node;

namespace kavri {

using PageNode = lxb_dom_node;

enum class Tag { Table, Tbody, Tr, Td };

class Page {
public:
    // Parses the page's bytes as one buffer, as UTF-8 without any conversion, by the HTML5 rules
    // with scripting enabled (the content of noscript is text). Bytes that are not valid UTF-8 stay
    // as they are. Time and memory grow faster than the page on some pages: untrusted pages are
    // parsed only in the page worker, which has limits on both. Running out of memory goes to the
    // process's new handler, else throws std::bad_alloc; any other failure of the parser throws
    // std::runtime_error.
    [[nodiscard]] static Page parse(std::string_view bytes);

    Page(Page&&) noexcept;
    Page& operator=(Page&&) noexcept;
    ~Page();

    [[nodiscard]] const PageNode* document() const;

    // Elements below `start` (not `start` itself) with the tag `tag`, in document order.
    [[nodiscard]] static std::vector<const PageNode*> descendants(const PageNode* start, Tag tag);
    // The same, keeping only those with an ancestor, anywhere up to the document, that has the
    // tag `ancestor`: the selector "ancestor tag" run from `start`.
    [[nodiscard]] static std::vector<const PageNode*> descendantsWithin(const PageNode* start, Tag tag, Tag ancestor);
    // The same for the selector "#id tag": the ancestor is the element whose id is `wanted`.
    [[nodiscard]] static std::vector<const PageNode*> descendantsWithinId(const PageNode* start, Tag tag,
                                                                          std::string_view wanted);

    // The element's "id" attribute, empty when it has none.
    [[nodiscard]] static std::string_view id(const PageNode* element);
    // Every text node below the element, a template's contents included, in document order, joined
    // as they are; comments do not count, the contents of script, style and noscript do.
    [[nodiscard]] static std::string text(const PageNode* element);

private:
    Page();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri
