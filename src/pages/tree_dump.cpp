// SPDX-License-Identifier: MIT
// The parse tree written out as the html5lib tree-construction tests write theirs, so that the
// reader's parse can be held against them.
#include <lexbor/dom/interfaces/attr.h>
#include <lexbor/dom/interfaces/character_data.h>
#include <lexbor/dom/interfaces/document_type.h>
#include <lexbor/dom/interfaces/element.h>
#include <lexbor/dom/interfaces/processing_instruction.h>
#include <lexbor/ns/const.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pages/page_walk.h"
#include "pages/tree_dump.h"

namespace kavri {

namespace {

// Renders a lexbor parse tree as indented text lines. treeDump lets walkBelow drive a TreeWriter:
// enter writes a node with its attributes and moves the depth inwards, leave moves it back. The
// walk calls leave just for nodes whose enter gave true, which keeps the depth and its stack in
// step without recursion. The document node is where the walk starts and gets no line, so its
// children stand at depth 0.
std::string bytes(const lxb_char_t* data, std::size_t length) {
    // A string must not be built from a null pointer and a length, so a name or value that is null
    // becomes an empty string.
    return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), length);
}

// The cast is unchecked: callers look at the node's type first and pass only text, CDATA, comments
// and processing instructions, which share this layout.
std::string characterData(const lxb_dom_node_t* node) {
    const lexbor_str_t& data = lxb_dom_interface_character_data(node)->data;
    return bytes(data.data, data.length);
}

// Foreign elements carry their namespace in front, so an SVG path gives "svg path"; HTML elements
// stand without one.
std::string elementName(const lxb_dom_node_t* node) {
    std::size_t length = 0;
    const lxb_char_t* name = lxb_dom_element_qualified_name(lxb_dom_interface_element(node), &length);
    if (node->ns == LXB_NS_SVG) return "svg " + bytes(name, length);
    if (node->ns == LXB_NS_MATH) return "math " + bytes(name, length);
    return bytes(name, length);
}

std::string attributeName(const lxb_dom_attr_t* attribute) {
    std::size_t length = 0;
    const char* prefix = nullptr;
    switch (attribute->node.ns) {
        case LXB_NS_XLINK: prefix = "xlink "; break;
        case LXB_NS_XML: prefix = "xml "; break;
        case LXB_NS_XMLNS: prefix = "xmlns "; break;
        default: break;
    }
    // Without one of the three namespaces the name is written as it stands, colon included.
    if (prefix == nullptr) {
        const lxb_char_t* name = lxb_dom_attr_qualified_name(attribute, &length);
        return bytes(name, length);
    }
    // The local name, because the qualified one already holds the prefix: xlink:href must give
    // "xlink href" and not "xlink xlink:href".
    const lxb_char_t* name = lxb_dom_attr_local_name(attribute, &length);
    return prefix + bytes(name, length);
}

std::string doctype(const lxb_dom_node_t* node) {
    auto* type = lxb_dom_interface_document_type(const_cast<lxb_dom_node_t*>(node));
    std::size_t length = 0;
    const lxb_char_t* name = lxb_dom_document_type_name(type, &length);
    std::string line = "<!DOCTYPE " + bytes(name, length);
    // One identifier is enough to have both written, the other as empty quotes, so a system
    // identifier alone still stands second.
    if (type->public_id.length > 0 || type->system_id.length > 0) {
        line += " \"" + bytes(type->public_id.data, type->public_id.length) + "\" \"" +
                bytes(type->system_id.data, type->system_id.length) + "\"";
    }
    return line + ">";
}

// Between calls depth_ is the sum of the steps in inside_: an enter that gives true pushes one
// step, and its leave takes the same one off.
class TreeWriter {
public:
    // Writes the node at the depth it stands; gives whether its children follow.
    bool enter(const lxb_dom_node_t* node) {
        // Kinds that give false return before the depth or the stack changes, since no leave will
        // follow for them.
        switch (node->type) {
            case LXB_DOM_NODE_TYPE_DOCUMENT_TYPE: line(doctype(node)); return false;
            case LXB_DOM_NODE_TYPE_COMMENT: line("<!-- " + characterData(node) + " -->"); return false;
            case LXB_DOM_NODE_TYPE_PROCESSING_INSTRUCTION: {
                const auto* instruction = lxb_dom_interface_processing_instruction(node);
                line("<?" + bytes(instruction->target.data, instruction->target.length) + " " + characterData(node) +
                     ">");
                return false;
            }
            case LXB_DOM_NODE_TYPE_TEXT:
            case LXB_DOM_NODE_TYPE_CDATA_SECTION: line("\"" + characterData(node) + "\""); return false;
            case LXB_DOM_NODE_TYPE_ELEMENT: break;
            // Any other kind is left out of the output together with what is below it.
            default: return false;
        }
        line("<" + elementName(node) + ">");
        std::vector<std::pair<std::string, std::string>> attributes;
        auto* element = lxb_dom_interface_element(const_cast<lxb_dom_node_t*>(node));
        for (lxb_dom_attr_t* attribute = lxb_dom_element_first_attribute(element); attribute != nullptr;
             attribute = lxb_dom_element_next_attribute(attribute)) {
            std::size_t length = 0;
            const lxb_char_t* value = lxb_dom_attr_value(attribute, &length);
            attributes.emplace_back(attributeName(attribute), bytes(value, length));
        }
        // Sorting by printed name, then value, makes the output independent of the order in the
        // source.
        std::sort(attributes.begin(), attributes.end());
        // Raised before the attributes are written, as they stand at the depth of the element's
        // children.
        ++depth_;
        for (const auto& [name, value] : attributes) line(name + "=\"" + value + "\"");
        // The same test as in firstChildOf: the walk goes into the contents as if they were
        // children, so the extra level has to be made here. An SVG element named template gets
        // none.
        const bool isTemplate = node->local_name == LXB_TAG_TEMPLATE && node->ns == LXB_NS_HTML;
        if (isTemplate) {
            line("content");
            ++depth_;
        }
        // A template at depth 3 writes its attributes and "content" at 4 and its children at 5;
        // the 2 kept here brings the depth back to 3.
        inside_.push_back(isTemplate ? 2 : 1);
        return true;
    }
    // Needs an earlier enter that gave true and has not been left yet, as the stack must not be
    // empty. An element without children is left right after it was entered.
    void leave() {
        depth_ -= inside_.back();
        inside_.pop_back();
    }
    // Moves the output away, so it is called once, after the walk.
    std::string take() { return std::move(out_); }

private:
    void line(const std::string& text) {
        out_ += "| ";
        out_.append(2 * depth_, ' ');
        out_ += text;
        out_ += '\n';
    }

    std::string out_;
    std::size_t depth_ = 0;
    std::vector<std::size_t> inside_;  // how far each element that was entered moved the depth
};

}  // namespace

std::string treeDump(const Page& page) {
    TreeWriter writer;
    walkBelow(
        page.document(), [&](const lxb_dom_node_t* node) { return writer.enter(node); },
        [&](const lxb_dom_node_t*) { writer.leave(); });
    return writer.take();
}

}  // namespace kavri
