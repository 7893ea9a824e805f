// SPDX-License-Identifier: MIT
// The queries the readers run on a parsed page: the three selector forms, an element's id and its
// text.
#include <lexbor/dom/interfaces/character_data.h>
#include <lexbor/dom/interfaces/element.h>
#include <lexbor/tag/const.h>

#include "pages/page.h"
#include "pages/page_walk.h"

namespace kavri {

namespace {

lxb_tag_id_t lexborTag(Tag tag) {
    switch (tag) {
        case Tag::Table: return LXB_TAG_TABLE;
        case Tag::Tbody: return LXB_TAG_TBODY;
        case Tag::Tr: return LXB_TAG_TR;
        case Tag::Td: return LXB_TAG_TD;
    }
    return LXB_TAG__UNDEF;
}

bool hasTag(const lxb_dom_node_t* node, lxb_tag_id_t tag) {
    return node->type == LXB_DOM_NODE_TYPE_ELEMENT && node->local_name == tag;
}

// Elements below `start` with `tag` that have at least one ancestor for which `marks` holds;
// `inside` says whether `start` or one of its ancestors does. The walk is iterative, so that no
// page can overflow the call stack; it counts the marked elements it is inside on the way down
// and up.
template <typename Marks>
std::vector<const PageNode*> collect(const lxb_dom_node_t* start, lxb_tag_id_t tag, bool inside, Marks marks) {
    std::vector<const PageNode*> found;
    std::size_t markedAncestors = inside ? 1 : 0;
    walkBelow(
        start,
        [&](const lxb_dom_node_t* node) {
            if (node->type != LXB_DOM_NODE_TYPE_ELEMENT) return false;
            if (markedAncestors > 0 && node->local_name == tag) found.push_back(node);
            if (marks(node)) ++markedAncestors;
            return true;
        },
        [&](const lxb_dom_node_t* node) {
            if (marks(node)) --markedAncestors;
        });
    return found;
}

template <typename Marks>
bool selfOrAncestorMarked(const lxb_dom_node_t* node, Marks marks) {
    for (; node != nullptr; node = parentOf(node)) {
        if (node->type == LXB_DOM_NODE_TYPE_ELEMENT && marks(node)) return true;
    }
    return false;
}

}  // namespace

std::vector<const PageNode*> Page::descendants(const PageNode* start, Tag tag) {
    return collect(start, lexborTag(tag), true, [](const lxb_dom_node_t*) { return false; });
}

std::vector<const PageNode*> Page::descendantsWithin(const PageNode* start, Tag tag, Tag ancestor) {
    const auto marks = [want = lexborTag(ancestor)](const lxb_dom_node_t* node) { return hasTag(node, want); };
    return collect(start, lexborTag(tag), selfOrAncestorMarked(start, marks), marks);
}

std::vector<const PageNode*> Page::descendantsWithinId(const PageNode* start, Tag tag, std::string_view wanted) {
    const auto marks = [wanted](const lxb_dom_node_t* node) { return id(node) == wanted; };
    return collect(start, lexborTag(tag), selfOrAncestorMarked(start, marks), marks);
}

std::string_view Page::id(const PageNode* element) {
    if (element->type != LXB_DOM_NODE_TYPE_ELEMENT) return {};
    std::size_t length = 0;
    const lxb_char_t* value =
        lxb_dom_element_id(lxb_dom_interface_element(const_cast<lxb_dom_node_t*>(element)), &length);
    return value == nullptr ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(value), length);
}

std::string Page::text(const PageNode* element) {
    std::string text;
    walkBelow(
        element,
        [&](const lxb_dom_node_t* node) {
            if (node->type == LXB_DOM_NODE_TYPE_TEXT || node->type == LXB_DOM_NODE_TYPE_CDATA_SECTION) {
                const lexbor_str_t& data = lxb_dom_interface_character_data(node)->data;
                text.append(reinterpret_cast<const char*>(data.data), data.length);
            }
            return true;
        },
        [](const lxb_dom_node_t*) {});
    return text;
}

}  // namespace kavri
