// SPDX-License-Identifier: MIT
// A shop page parsed by the HTML5 tree-building rules, and the few queries the readers need.
#pragma once

#include <memory>
#include <optional>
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
    // Pages beyond these limits cost an HTML5 tree builder seconds or gigabytes; they are refused
    // before parsing.
    static constexpr std::size_t kMaxElements = 200'000;
    static constexpr std::size_t kMaxNesting = 10'000;

    struct Parsed;

    // Parses the page's bytes as UTF-8 without any conversion. Bytes that are not valid UTF-8
    // come back unchanged from text(). Gives a refusal reason, in German, for a page over a limit.
    [[nodiscard]] static Parsed parse(std::string bytes);

    Page(Page&&) noexcept;
    Page& operator=(Page&&) noexcept;
    ~Page();

    [[nodiscard]] const PageNode* document() const;

    // Elements below `start` (not `start` itself) with the tag `tag`, in document order.
    [[nodiscard]] static std::vector<const PageNode*> descendants(const PageNode* start, Tag tag);
    // The same, keeping only those with an ancestor, anywhere up to the document, that has the
    // tag `ancestor`: the selector "ancestor tag" run from `start`.
    [[nodiscard]] static std::vector<const PageNode*> descendantsWithin(const PageNode* start, Tag tag,
                                                                       Tag ancestor);
    // The same for the selector "#id tag": the ancestor is the element whose id is `id`.
    [[nodiscard]] static std::vector<const PageNode*> descendantsWithinId(const PageNode* start, Tag tag,
                                                                          std::string_view id);

    // The element's "id" attribute, empty when it has none.
    [[nodiscard]] static std::string_view id(const PageNode* element);
    // Every text node below the element, in document order, joined as they are; comments do not
    // count, the contents of script, style and noscript do.
    [[nodiscard]] static std::string text(const PageNode* element);

private:
    Page();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct Page::Parsed {
    std::optional<Page> page;
    std::string refusal;  // why the page was not parsed; empty when it was
};

}  // namespace kavri
