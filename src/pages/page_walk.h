// SPDX-License-Identifier: MIT
// The one walk over a parse tree that the queries, the text of an element and the tree dump share:
// in document order, iterative (no page can overflow the call stack), a template's contents
// walked as if they were its children.
#pragma once

#include <lexbor/dom/interfaces/document_fragment.h>
#include <lexbor/dom/interfaces/node.h>
#include <lexbor/html/interfaces/template_element.h>
#include <lexbor/tag/const.h>

namespace kavri {

// The first child of `node`, a template's contents standing in for its children.
inline const lxb_dom_node_t* firstChildOf(const lxb_dom_node_t* node) {
    if (node->type == LXB_DOM_NODE_TYPE_ELEMENT && node->local_name == LXB_TAG_TEMPLATE && node->ns == LXB_NS_HTML) {
        const auto* element = reinterpret_cast<const lxb_html_template_element_t*>(node);
        return element->content == nullptr ? nullptr : element->content->node.first_child;
    }
    return node->first_child;
}

// The parent of `node` in the same sense: for the top of a template's contents, the template.
inline const lxb_dom_node_t* parentOf(const lxb_dom_node_t* node) {
    const lxb_dom_node_t* parent = node->parent;
    if (parent != nullptr && parent->type == LXB_DOM_NODE_TYPE_DOCUMENT_FRAGMENT) {
        const auto* fragment = reinterpret_cast<const lxb_dom_document_fragment_t*>(parent);
        if (fragment->host != nullptr) return &fragment->host->node;
    }
    return parent;
}

// Calls `enter` with each node below `start`, in document order; where it gives true, the walk goes
// into the node's children and calls `leave` with the node after them.
template <typename Enter, typename Leave>
void walkBelow(const lxb_dom_node_t* start, Enter&& enter, Leave&& leave) {
    const lxb_dom_node_t* node = firstChildOf(start);
    while (node != nullptr) {
        if (enter(node)) {
            if (const lxb_dom_node_t* child = firstChildOf(node)) {
                node = child;
                continue;
            }
            leave(node);
        }
        // On to the next sibling, leaving each node whose last child this was.
        while (node != nullptr && node->next == nullptr) {
            node = parentOf(node);
            if (node == start || node == nullptr) return;
            leave(node);
        }
        if (node != nullptr) node = node->next;
    }
}

}  // namespace kavri
