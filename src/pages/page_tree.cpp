// SPDX-License-Identifier: MIT
// The parse tree written out as the html5lib tree-construction tests write theirs, so that the
// reader's parse can be held against them.
#include <gumbo.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "pages/page.h"

namespace kavri {

namespace {

// Renders a gumbo parse tree as indented text lines for elements, attributes, comments and runs of
// text. Page::treeDump goes through the document's children, puts the DOCTYPE line in its place
// among them and hands each child to a TreeWriter. There, node and nodes call each other down the
// tree, so the call depth follows the nesting of the page. The output gathers in one string inside
// the writer, and take moves it out at the end.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

// A known tag gets gumbo's own name for it; an unknown one has none there and takes its name from
// the source text. An element the parser added by itself has an empty original_tag, so that part
// is skipped.
std::string elementName(const GumboElement& element) {
    std::string name = element.tag == GUMBO_TAG_UNKNOWN ? "" : gumbo_normalized_tagname(element.tag);
    if (element.original_tag.length > 0) {
        GumboStringPiece original = element.original_tag;
        // Narrows the piece in place from the whole tag, brackets and attributes included, to the
        // bare name. It works on a copy, so the tree keeps its own.
        gumbo_tag_from_original_text(&original);
        // SVG names can have capitals, as in foreignObject, which the normalized name lacks. The
        // lookup gives null for a name without such a spelling, and the plain prefix below then
        // serves.
        if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
            if (const char* svgName = gumbo_normalize_svg_tagname(&original)) return std::string("svg ") + svgName;
        }
        if (element.tag == GUMBO_TAG_UNKNOWN) name = lowerCase(Page::pageBytes({original.data, original.length}, true));
    }
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG) return "svg " + name;
    if (element.tag_namespace == GUMBO_NAMESPACE_MATHML) return "math " + name;
    return name;
}

// The namespace is set off by a space instead of a colon: xlink:href becomes "xlink href".
std::string attributeName(const GumboAttribute& attribute) {
    switch (attribute.attr_namespace) {
        case GUMBO_ATTR_NAMESPACE_XLINK: return std::string("xlink ") + attribute.name;
        case GUMBO_ATTR_NAMESPACE_XML: return std::string("xml ") + attribute.name;
        case GUMBO_ATTR_NAMESPACE_XMLNS: return std::string("xmlns ") + attribute.name;
        case GUMBO_ATTR_NAMESPACE_NONE: break;
    }
    return attribute.name;
}

// gumbo gives white space a node type of its own, so all three types must count as text for
// neighbours to be joined into one line.
bool isText(const GumboNode* node) {
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA;
}

// Text must reach the writer through nodes, which joins it; node takes whatever is not a comment
// for an element or a template.
class TreeWriter {
public:
    // Depth 2 gives the bar, a space and four more spaces. Line feeds inside the text are not
    // escaped, so one entry can cover several output lines.
    void line(std::size_t depth, const std::string& text) {
        out_ += "| ";
        out_.append(2 * depth, ' ');
        out_ += text;
        out_ += '\n';
    }

    // The nodes of `children` at `depth`, text nodes that follow each other as one.
    void nodes(const GumboVector& children, std::size_t depth) {
        std::string text;
        bool inText = false;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (isText(child)) {
                text += Page::text(child);
                inText = true;
                continue;
            }
            // The exchange empties the pending text as it is written, so the next run starts from
            // nothing. The flag, and not the text's length, decides whether a line is due.
            if (inText) line(depth, "\"" + std::exchange(text, {}) + "\"");
            inText = false;
            node(child, depth);
        }
        // A run that ends the list has no later sibling to bring it out.
        if (inText) line(depth, "\"" + text + "\"");
    }

    void node(const GumboNode* node, std::size_t depth) {
        if (node->type == GUMBO_NODE_COMMENT) {
            line(depth, "<!-- " + Page::pageBytes(node->v.text.text, true) + " -->");
            return;
        }
        // v is a union: the element member may be read only because comments have returned above
        // and nodes keeps text away.
        const GumboElement& element = node->v.element;
        line(depth, "<" + elementName(element) + ">");
        std::vector<std::pair<std::string, std::string>> attributes;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            attributes.emplace_back(attributeName(*attribute), Page::pageBytes(attribute->value, false));
        }
        // Sorted by the name as printed, prefix included, so the order in the source does not show
        // in the output.
        std::sort(attributes.begin(), attributes.end());
        for (const auto& [name, value] : attributes) line(depth + 1, name + "=\"" + value + "\"");
        // For a template at depth 3 the "content" line stands at 4 and its children at 5; the
        // children of other elements stand at 4.
        if (node->type == GUMBO_NODE_TEMPLATE) {
            line(depth + 1, "content");
            nodes(element.children, depth + 2);
        } else {
            nodes(element.children, depth + 1);
        }
    }

    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

}  // namespace

std::string Page::treeDump() const {
    const GumboNode* document = this->document();
    const GumboDocument& about = document->v.document;
    TreeWriter writer;
    // gumbo keeps no place for the DOCTYPE: it comes after the comments that stand before it.
    const std::string lowered = lowerCase(parsedBytes());
    const std::size_t doctypeAt = lowered.find("<!doctype");
    // Counts as written from the start when the page has no DOCTYPE, which turns off both places
    // that could write one.
    bool doctypeWritten = !about.has_doctype;
    for (unsigned i = 0; i < about.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(about.children.data[i]);
        // With a comment at offset 0 and the DOCTYPE at 12, the comment is written first; the
        // first child that does not stand before it brings out the DOCTYPE.
        const bool before = child->type == GUMBO_NODE_COMMENT && child->v.text.start_pos.offset < doctypeAt;
        if (!doctypeWritten && !before) {
            std::string doctype = "<!DOCTYPE " + std::string(about.name);
            // Once either identifier is there both are written, the absent one as an empty pair of
            // quotes, so that their positions tell them apart.
            if (about.public_identifier[0] != '\0' || about.system_identifier[0] != '\0') {
                doctype += " \"" + std::string(about.public_identifier) + "\" \"" + about.system_identifier + "\"";
            }
            writer.line(0, doctype + ">");
            doctypeWritten = true;
        }
        writer.node(child, 0);
    }
    if (!doctypeWritten) writer.line(0, "<!DOCTYPE " + std::string(about.name) + ">");
    return writer.take();
}

}  // namespace kavri
