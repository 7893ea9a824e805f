// SPDX-License-Identifier: MIT
#include "shop/page.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>

#include "common/ascii.h"
#include "common/unicode.h"

namespace kavri {

namespace {

// gumbo turns every byte that is not valid UTF-8 into U+FFFD, and so it does with control
// characters (other than tab, line feed, form feed and carriage return) and noncharacters. So that
// the shop's bytes reach the CSV unchanged (a shop serving Latin-1, say), each byte of such a
// character is carried through the parse as the private-use code point U+10FE00 plus the byte, and
// turned back when a text is taken out. The page's own characters in that range are carried byte by
// byte as well, so that every carried code point stands for one byte. NUL is left to the parser,
// which drops it from text.
constexpr char32_t kCarriedByteBase = 0x10FE00;

void appendCarriedByte(std::string& out, unsigned char byte) {
    const char32_t c = kCarriedByteBase + byte;
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

struct Piece {
    std::size_t length;  // bytes of the character at hand
    bool carried;        // whether the parser would replace it
};

Piece nextPiece(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        const bool control = byte == 0x7F || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\f' &&
                                                byte != '\r' && byte != '\0');
        return {1, control};
    }
    const auto decoded = decodeUtf8(text.substr(at));
    if (!decoded) return {1, true};
    const char32_t c = decoded->codePoint;
    const bool replaced = c <= 0x9F || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    const bool lookalike = c >= kCarriedByteBase && c <= kCarriedByteBase + 0xFF;
    return {decoded->length, replaced || lookalike};
}

std::string carryReplacedCharacters(std::string bytes) {
    std::size_t at = 0;
    Piece piece{0, false};
    while (at < bytes.size() && !(piece = nextPiece(bytes, at)).carried) at += piece.length;
    if (at == bytes.size()) return bytes;

    std::string out(bytes, 0, at);
    out.reserve(bytes.size() + 256);
    while (at < bytes.size()) {
        piece = nextPiece(bytes, at);
        for (std::size_t k = 0; k < piece.length; ++k) {
            if (piece.carried) {
                appendCarriedByte(out, static_cast<unsigned char>(bytes[at + k]));
            } else {
                out += bytes[at + k];
            }
        }
        at += piece.length;
    }
    return out;
}

// Turns carried bytes back into the bytes they stand for.
void restoreCarriedBytes(std::string& text) {
    std::size_t at = text.find("\xF4\x8F");
    if (at == std::string::npos) return;
    std::size_t out = at;
    for (std::size_t i = at; i < text.size();) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
        if (i + 3 < text.size() && b(0) == 0xF4 && b(1) == 0x8F && b(2) >= 0xB8 && b(2) <= 0xBB) {
            text[out++] = static_cast<char>(((b(2) & 3u) << 6) | (b(3) & 0x3Fu));
            i += 4;
        } else {
            text[out++] = text[i++];
        }
    }
    text.resize(out);
}

// --- The cost check -------------------------------------------------------------------------
//
// An HTML5 tree builder spends time with the square of the depth on some deeply nested pages (each
// start tag of a block element checks the open elements, formatting elements are reconstructed),
// gumbo frees its tree recursively, and a node costs it a few hundred bytes. A quick scan ahead of
// the parse refuses pages beyond kMaxElements elements or an estimated depth of kMaxNesting. The
// estimate keeps a stack of open elements with the main implied-end rules, so that unclosed cells,
// rows, items and paragraphs, and what stays open inside them, do not add up.

constexpr std::string_view kVoid[] = {"area", "base", "br",    "col",   "embed",  "hr",    "img",
                                      "input", "link", "meta", "param", "source", "track", "wbr"};
// Elements whose content is text up to their end tag.
constexpr std::string_view kRawText[] = {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"};

// A start tag of the key closes an open element of the listed names, unless one of the boundary
// names stands in between (for a cell: another table).
struct ImpliedEnd {
    std::string_view starts;
    std::initializer_list<std::string_view> closes;
    std::initializer_list<std::string_view> boundary;
};
const ImpliedEnd kImpliedEnds[] = {
    {"td", {"td", "th"}, {"table", "tr"}},        {"th", {"td", "th"}, {"table", "tr"}},
    {"tr", {"tr"}, {"table"}},                    {"tbody", {"tbody", "thead", "tfoot"}, {"table"}},
    {"thead", {"tbody", "thead", "tfoot"}, {"table"}}, {"tfoot", {"tbody", "thead", "tfoot"}, {"table"}},
    {"li", {"li"}, {"ul", "ol"}},                 {"dt", {"dt", "dd"}, {"dl"}},
    {"dd", {"dt", "dd"}, {"dl"}},                 {"option", {"option"}, {"select"}},
    {"p", {"p"}, {"div", "td", "th", "table"}},
};

// How far down the stack an end tag or an implied end looks; keeps the scan linear.
constexpr std::size_t kSearchDepth = 256;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

template <std::size_t N>
bool isOneOf(std::string_view name, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Reads a tag name at `at`, lower-cased into `name` (cut at 16 characters, longer than any name
// that matters here).
std::size_t readTagName(std::string_view html, std::size_t at, std::string& name) {
    name.clear();
    while (at < html.size()) {
        const char c = html[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '/' || c == '>') break;
        if (name.size() < 16) name += asciiLower(c);
        ++at;
    }
    return at;
}

// Finds "</name" in any letter case from `from`; the size when there is none.
std::size_t findEndTag(std::string_view html, std::size_t from, std::string_view name) {
    while ((from = html.find("</", from)) != std::string_view::npos) {
        from += 2;
        if (html.size() - from < name.size()) break;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) same = asciiLower(html[from + k]) == name[k];
        if (same) return from;
    }
    return html.size();
}

class OpenElements {
public:
    [[nodiscard]] std::size_t depth() const { return names_.size(); }

    void start(const std::string& name) {
        for (const ImpliedEnd& rule : kImpliedEnds) {
            if (rule.starts == name) {
                popTo(rule.closes, rule.boundary);
                break;
            }
        }
        names_.push_back(name);
    }

    void end(const std::string& name) { popTo({name}, {}); }

private:
    // Pops the open elements down to and including the nearest one named in `names`, if one stands
    // above every `boundary` element within the search depth.
    void popTo(std::initializer_list<std::string_view> names, std::initializer_list<std::string_view> boundary) {
        const std::size_t lowest = names_.size() > kSearchDepth ? names_.size() - kSearchDepth : 0;
        for (std::size_t i = names_.size(); i > lowest; --i) {
            const std::string& open = names_[i - 1];
            if (isOneOf(open, names)) {
                names_.resize(i - 1);
                return;
            }
            if (isOneOf(open, boundary)) return;
        }
    }

    std::vector<std::string> names_;
};

std::string costRefusal(std::string_view html) {
    std::size_t elements = 0;
    OpenElements open;
    std::string name;
    std::size_t at = 0;
    while ((at = html.find('<', at)) != std::string_view::npos && ++at < html.size()) {
        const char next = html[at];
        if (next == '!') {
            const bool comment = html.compare(at, 3, "!--") == 0;
            at = html.find(comment ? "-->" : ">", at);
            if (at == std::string_view::npos) break;
        } else if (next == '/') {
            at = readTagName(html, at + 1, name);
            open.end(name);
        } else if (isAsciiLetter(next)) {
            at = readTagName(html, at, name);
            if (++elements > Page::kMaxElements) {
                return "Seite zu groß (mehr als " + std::to_string(Page::kMaxElements) + " Elemente)";
            }
            if (isOneOf(name, kRawText)) {
                at = findEndTag(html, at, name);
            } else if (!isOneOf(name, kVoid)) {
                open.start(name);
                if (open.depth() > Page::kMaxNesting) {
                    return "Seite zu tief verschachtelt (mehr als " + std::to_string(Page::kMaxNesting) + " Ebenen)";
                }
            }
        }
    }
    return {};
}

// --- Tree queries ----------------------------------------------------------------------------

bool isElement(const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

const GumboVector* childrenOf(const GumboNode* node) {
    if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
    if (isElement(node)) return &node->v.element.children;
    return nullptr;
}

GumboTag gumboTag(Tag tag) {
    switch (tag) {
        case Tag::Table: return GUMBO_TAG_TABLE;
        case Tag::Tbody: return GUMBO_TAG_TBODY;
        case Tag::Tr: return GUMBO_TAG_TR;
        case Tag::Td: return GUMBO_TAG_TD;
    }
    return GUMBO_TAG_UNKNOWN;
}


// Elements below `start` with `tag` that have at least one ancestor for which `marks` holds;
// `inside` says whether `start` or one of its ancestors does. The walk keeps its own stack, so that
// no page can overflow the call stack.
template <typename Marks>
std::vector<const PageNode*> collect(const GumboNode* start, GumboTag tag, bool inside, Marks marks) {
    struct Frame {
        const GumboVector* children;
        unsigned next;
        bool marked;
    };
    std::vector<const PageNode*> found;
    std::vector<Frame> stack;
    std::size_t markedAncestors = inside ? 1 : 0;
    if (const GumboVector* children = childrenOf(start)) stack.push_back({children, 0, false});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children->length) {
            if (frame.marked) --markedAncestors;
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(frame.children->data[frame.next++]);
        if (!isElement(child)) continue;
        if (markedAncestors > 0 && child->v.element.tag == tag) found.push_back(child);
        const bool marked = marks(child);
        if (marked) ++markedAncestors;
        stack.push_back({&child->v.element.children, 0, marked});
    }
    return found;
}

template <typename Marks>
bool selfOrAncestorMarked(const GumboNode* node, Marks marks) {
    for (; node != nullptr; node = node->parent) {
        if (isElement(node) && marks(node)) return true;
    }
    return false;
}

}  // namespace

struct Page::Impl {
    std::string html;  // declared before the tree, which points into it
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output{nullptr, [](GumboOutput* out) {
                                                                    gumbo_destroy_output(&kGumboDefaultOptions, out);
                                                                }};
};

Page::Page() : impl_(std::make_unique<Impl>()) {}
Page::Page(Page&&) noexcept = default;
Page& Page::operator=(Page&&) noexcept = default;
Page::~Page() = default;

Page::Parsed Page::parse(std::string bytes) {
    Parsed parsed;
    parsed.refusal = costRefusal(bytes);
    if (!parsed.refusal.empty()) return parsed;

    Page page;
    page.impl_->html = carryReplacedCharacters(std::move(bytes));
    GumboOptions options = kGumboDefaultOptions;
    // With error recording on, gumbo copies the open elements for every error: quadratic on tag soup.
    options.max_errors = 0;
    const std::string& html = page.impl_->html;
    page.impl_->output.reset(gumbo_parse_with_options(&options, html.data(), html.size()));
    parsed.page = std::move(page);
    return parsed;
}

const PageNode* Page::document() const { return impl_->output->document; }

std::vector<const PageNode*> Page::descendants(const PageNode* start, Tag tag) {
    return collect(start, gumboTag(tag), true, [](const GumboNode*) { return false; });
}

std::vector<const PageNode*> Page::descendantsWithin(const PageNode* start, Tag tag, Tag ancestor) {
    const auto marks = [want = gumboTag(ancestor)](const GumboNode* node) { return node->v.element.tag == want; };
    return collect(start, gumboTag(tag), selfOrAncestorMarked(start, marks), marks);
}

std::vector<const PageNode*> Page::descendantsWithinId(const PageNode* start, Tag tag, std::string_view wanted) {
    const auto marks = [wanted](const GumboNode* node) { return id(node) == wanted; };
    return collect(start, gumboTag(tag), selfOrAncestorMarked(start, marks), marks);
}

std::string_view Page::id(const PageNode* element) {
    if (!isElement(element)) return {};
    const GumboAttribute* attribute = gumbo_get_attribute(&element->v.element.attributes, "id");
    return attribute == nullptr ? std::string_view{} : std::string_view(attribute->value);
}

std::string Page::text(const PageNode* element) {
    std::string text;
    std::vector<const GumboNode*> stack{element};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
            text += node->v.text.text;
        } else if (const GumboVector* children = childrenOf(node)) {
            for (unsigned i = children->length; i > 0; --i) {
                stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
            }
        }
    }
    restoreCarriedBytes(text);
    return text;
}

}  // namespace kavri
