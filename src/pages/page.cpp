// SPDX-License-Identifier: MIT
#include "pages/page.h"

#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "common/ascii.h"
#include "common/unicode.h"

namespace kavri {

namespace {

// gumbo turns every byte that is not valid UTF-8 into U+FFFD, and so it does with control
// characters (other than tab, line feed, form feed and carriage return) and noncharacters. So that
// the shop's bytes reach the CSV unchanged (a shop serving Latin-1, say), each byte of such a
// character is carried through the parse as the private-use code point U+10FE00 plus the byte, and
// turned back when a text is taken out. NUL is left to the parser, which drops it from text.
//
// A carried byte must be one that this code put there, never one that the page wrote:
// - the page's own characters from U+10FE00 to U+10FF00 are carried byte by byte as well;
// - a numeric character reference, which the tokenizer decodes after this pass has looked, is
//   carried whole when it would decode to U+10FE00 or above: its "&" as U+10FF00 and the rest as
//   carried bytes. The text rules decode it (to that character, or U+FFFD beyond U+10FFFF) where
//   the tokenizer would have, and give its source where the tokenizer reads it as text (script,
//   style, comments, ...). That also spares gumbo such references: it counts their digits in an
//   int, which overflows (&#x100000041; became "A").
// The whole space U+10FE00 to U+10FF00 is thus this code's own. A reference decodes to whitespace
// only below it, so carrying one changes nothing in how the tree is built.
//
// gumbo follows older rules for two elements that are ordinary ones now: it turns isindex into a
// form with a prompt in its own words (text that a cell would then hold) and makes menuitem an
// empty element. The last letter of their tag names is carried, so that gumbo sees elements it does
// not know and builds them as the rules do now; anywhere else the letter reads as it was written.
constexpr char32_t kCarriedByteBase = 0x10FE00;
constexpr char32_t kCarriedReference = 0x10FF00;
constexpr std::string_view kObsoleteTags[] = {"isindex", "menuitem"};

bool isTagNameEnd(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '>';
}

// Whether the tag name `name` (lower case) stands at `at`, in any letter case, followed by what
// ends a tag name.
bool isTagNameAt(std::string_view text, std::size_t at, std::string_view name) {
    return at < text.size() && text.size() - at > name.size() && startsWithIgnoringAsciiCase(text.substr(at), name) &&
           isTagNameEnd(text[at + name.size()]);
}

void appendCarriedByte(std::string& out, unsigned char byte) { appendUtf8(out, kCarriedByteBase + byte); }

// A numeric character reference as the tokenizer reads one: "&#", an optional "x" or "X", at
// least one digit of that base, and an optional ";". `text` starts after the "&".
struct NumericReference {
    std::size_t length = 0;  // bytes after the "&"; 0: no reference here
    char32_t value = 0;      // saturated above U+10FFFF, which decodes to U+FFFD
};

template <typename ByteAt>
NumericReference readNumericReference(std::size_t size, ByteAt byteAt) {
    NumericReference reference;
    if (size < 2 || byteAt(0) != '#') return reference;
    std::size_t at = 1;
    const bool hex = byteAt(at) == 'x' || byteAt(at) == 'X';
    if (hex) ++at;
    const std::size_t digitsStart = at;
    std::uint64_t value = 0;
    for (; at < size; ++at) {
        const int digit = hex ? hexDigitValue(byteAt(at)) : (isAsciiDigit(byteAt(at)) ? byteAt(at) - '0' : -1);
        if (digit < 0) break;
        value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + static_cast<unsigned>(digit), 0x110000);
    }
    if (at == digitsStart) return reference;
    if (at < size && byteAt(at) == ';') ++at;
    return {at, static_cast<char32_t>(value)};
}

NumericReference numericReferenceAt(std::string_view text, std::size_t at) {
    return readNumericReference(text.size() - at, [&](std::size_t k) { return text[at + k]; });
}

enum class Carry { None, Bytes, Reference, LastByte };

struct Piece {
    std::size_t length;  // bytes of the character, or of the reference, at hand
    Carry carry;
};

Piece nextPiece(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '<') {
        const std::size_t name = at + (text.substr(at, 2) == "</" ? 2 : 1);
        for (const std::string_view obsolete : kObsoleteTags) {
            if (isTagNameAt(text, name, obsolete)) return {name - at + obsolete.size(), Carry::LastByte};
        }
        return {1, Carry::None};
    }
    if (byte == '&') {
        const NumericReference reference = numericReferenceAt(text, at + 1);
        if (reference.length > 0 && reference.value >= kCarriedByteBase)
            return {1 + reference.length, Carry::Reference};
        return {1, Carry::None};
    }
    if (byte < 0x80) {
        const bool control = byte == 0x7F || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\f' &&
                                              byte != '\r' && byte != '\0');
        return {1, control ? Carry::Bytes : Carry::None};
    }
    const auto decoded = decodeUtf8(text.substr(at));
    if (!decoded) return {1, Carry::Bytes};
    const char32_t c = decoded->codePoint;
    const bool replaced = c <= 0x9F || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    const bool lookalike = c >= kCarriedByteBase && c <= kCarriedReference;
    return {decoded->length, replaced || lookalike ? Carry::Bytes : Carry::None};
}

std::string carryReplacedCharacters(std::string bytes) {
    std::size_t at = 0;
    Piece piece{0, Carry::None};
    while (at < bytes.size() && (piece = nextPiece(bytes, at)).carry == Carry::None) at += piece.length;
    if (at == bytes.size()) return bytes;

    std::string out(bytes, 0, at);
    out.reserve(bytes.size() + 256);
    while (at < bytes.size()) {
        piece = nextPiece(bytes, at);
        std::size_t k = 0;
        if (piece.carry == Carry::Reference) {
            appendUtf8(out, kCarriedReference);
            k = 1;
        }
        for (; k < piece.length; ++k) {
            const bool carried = piece.carry == Carry::Bytes || piece.carry == Carry::Reference ||
                                 (piece.carry == Carry::LastByte && k + 1 == piece.length);
            if (carried) {
                appendCarriedByte(out, static_cast<unsigned char>(bytes[at + k]));
            } else {
                out += bytes[at + k];
            }
        }
        at += piece.length;
    }
    return out;
}

// The code point of this code's own space (U+10FE00 to U+10FF00) that starts at `at`, if one does.
std::optional<char32_t> carrierAt(std::string_view text, std::size_t at) {
    const auto decoded = decodeUtf8(text.substr(at));
    if (!decoded || decoded->codePoint < kCarriedByteBase || decoded->codePoint > kCarriedReference)
        return std::nullopt;
    return decoded->codePoint;
}

// The byte that the carried code point at `at` stands for, if one starts there.
std::optional<unsigned char> carriedByteAt(std::string_view text, std::size_t at) {
    const auto carrier = carrierAt(text, at);
    if (!carrier || *carrier == kCarriedReference) return std::nullopt;
    return static_cast<unsigned char>(*carrier - kCarriedByteBase);
}

// Every carrier is a four-byte character with this beginning.
constexpr std::string_view kCarrierLead = "\xF4\x8F";

}  // namespace

std::string Page::pageBytes(std::string_view parsed, bool asWritten) {
    if (parsed.find(kCarrierLead) == std::string_view::npos) return std::string(parsed);
    std::string out;
    out.reserve(parsed.size());
    for (std::size_t at = 0; at < parsed.size();) {
        if (carrierAt(parsed, at) == kCarriedReference) {
            at += 4;
            // The rest of the reference follows as carried bytes.
            const NumericReference reference = readNumericReference((parsed.size() - at) / 4, [&](std::size_t k) {
                return static_cast<char>(carriedByteAt(parsed, at + 4 * k).value_or(0));
            });
            if (asWritten) {
                out += '&';
            } else {
                appendUtf8(out, reference.value > 0x10FFFF ? 0xFFFD : reference.value);
                at += 4 * reference.length;
            }
        } else if (const auto byte = carriedByteAt(parsed, at)) {
            out += static_cast<char>(*byte);
            at += 4;
        } else {
            out += parsed[at++];
        }
    }
    return out;
}

namespace {

// --- Memory for one parse --------------------------------------------------------------------
//
// gumbo keeps nearly all it allocates until the tree goes, and then frees the tree node by node,
// recursively. The arena hands memory out in order from large blocks and lets the whole tree go at
// once with the page.

// Exceptions must not cross gumbo's frames: a failed allocation ends here, through the process's
// new handler when it has one (the page worker's ends the worker).
[[noreturn]] void outOfMemory() {
    if (const std::new_handler handler = std::get_new_handler()) handler();
    std::abort();
}

class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() {
        while (blocks_ != nullptr) std::free(std::exchange(blocks_, blocks_->previous));
    }

    static void* allocate(void* self, std::size_t size) { return static_cast<Arena*>(self)->take(size); }
    // Only the newest allocation comes back at once; that is enough for the parser's short-lived
    // buffers, and the rest goes with the arena.
    static void deallocate(void* self, void* memory) { static_cast<Arena*>(self)->giveBack(memory); }

private:
    struct Block {
        Block* previous;
    };
    static constexpr std::size_t kAlignment = alignof(std::max_align_t);
    static constexpr std::size_t kHeader = (sizeof(Block) + kAlignment - 1) / kAlignment * kAlignment;
    static constexpr std::size_t kFirstBlock = 64 << 10;
    static constexpr std::size_t kLargestBlock = 4 << 20;

    std::byte* newBlock(std::size_t size) {
        if (size > std::numeric_limits<std::size_t>::max() - kHeader) outOfMemory();
        auto* block = static_cast<Block*>(std::malloc(kHeader + size));
        if (block == nullptr) outOfMemory();
        block->previous = blocks_;
        blocks_ = block;
        return reinterpret_cast<std::byte*>(block) + kHeader;
    }

    void* take(std::size_t size) {
        size = size <= kAlignment ? kAlignment : (size + kAlignment - 1) / kAlignment * kAlignment;
        if (size > blockSize_ / 4) {  // a large piece gets a block of its own
            newest_ = nullptr;
            return newBlock(size);
        }
        if (static_cast<std::size_t>(end_ - next_) < size) {
            next_ = newBlock(blockSize_);
            end_ = next_ + blockSize_;
            blockSize_ = std::min(blockSize_ * 2, kLargestBlock);
        }
        newest_ = next_;
        next_ += size;
        return newest_;
    }

    void giveBack(void* memory) {
        if (memory != nullptr && memory == newest_) {
            next_ = newest_;
            newest_ = nullptr;
        }
    }

    Block* blocks_ = nullptr;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::byte* newest_ = nullptr;
    std::size_t blockSize_ = kFirstBlock;
};

// --- Tree queries ----------------------------------------------------------------------------

// Whether the tokenizer took the text node as it was written, character references and all: the
// content of the raw text elements (noscript among them, as scripting is on) and CDATA sections.
bool isReadAsWritten(const GumboNode* text) {
    if (text->type == GUMBO_NODE_CDATA) return true;
    const GumboNode* parent = text->parent;
    if (parent == nullptr || parent->type != GUMBO_NODE_ELEMENT ||
        parent->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) {
        return false;
    }
    switch (parent->v.element.tag) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_PLAINTEXT: return true;
        default: return false;
    }
}

bool isElement(const GumboNode* node) { return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE; }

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

// --- noscript as raw text --------------------------------------------------------------------
//
// The readers follow the HTML5 rules with scripting enabled, under which the content of a noscript
// element is raw text: the characters up to its end tag, markup and all. gumbo parses as if
// scripting were disabled and builds elements from that content. So the content is carried through
// the parse like the replaced characters above: "<" and "&" as carried bytes, NUL as the U+FFFD
// that raw text makes of it. Which start tags open such content only the tree builder knows (one in
// a select is ignored, one in SVG makes an SVG element): a guess from the text is checked against
// the tree and, where the tree disagrees, corrected from it and parsed again.

struct RawText {
    std::size_t begin;  // the content, as offsets in the text before escaping
    std::size_t end;

    bool operator==(const RawText&) const = default;
};

struct EscapedRawText {
    std::size_t start;   // where the content starts in the escaped text
    std::size_t growth;  // bytes that escaping added up to the end of this content
};

// Where the raw text that starts at `from` ends: at the first "</noscript" that is an end tag, or
// at the end of the page.
std::size_t noscriptContentEnd(std::string_view text, std::size_t from) {
    while ((from = text.find("</", from)) != std::string_view::npos) {
        if (isTagNameAt(text, from + 2, "noscript")) return from;
        from += 2;
    }
    return text.size();
}

std::vector<RawText> guessNoscriptContent(std::string_view text) {
    std::vector<RawText> guessed;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (!isTagNameAt(text, ++at, "noscript")) continue;
        const std::size_t tagEnd = text.find('>', at);
        if (tagEnd == std::string_view::npos) break;
        const std::size_t end = noscriptContentEnd(text, tagEnd + 1);
        guessed.push_back({tagEnd + 1, end});
        at = end;
    }
    return guessed;
}

std::vector<EscapedRawText> escapeRawText(const std::string& text, const std::vector<RawText>& rawTexts,
                                          std::string& escaped) {
    std::vector<EscapedRawText> positions;
    escaped.clear();
    escaped.reserve(text.size());
    std::size_t copied = 0;
    for (const RawText& raw : rawTexts) {
        escaped.append(text, copied, raw.begin - copied);
        const std::size_t start = escaped.size();
        for (std::size_t at = raw.begin; at < raw.end; ++at) {
            const char c = text[at];
            if (c == '<' || c == '&') {
                appendCarriedByte(escaped, static_cast<unsigned char>(c));
            } else if (c == '\0') {
                escaped += "\xEF\xBF\xBD";
            } else {
                escaped += c;
            }
        }
        copied = raw.end;
        positions.push_back({start, escaped.size() - copied});
    }
    escaped.append(text, copied);
    return positions;
}

struct TagSpan {
    std::size_t begin;
    std::size_t end;
};

// The start tags of the tree's HTML noscript elements, in source order, as offsets in `html`.
std::vector<TagSpan> noscriptStartTags(const GumboOutput* output, const std::string& html) {
    std::vector<TagSpan> tags;
    std::vector<const GumboNode*> stack{output->document};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (isElement(node) && node->v.element.tag == GUMBO_TAG_NOSCRIPT &&
            node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML && node->v.element.original_tag.length > 0) {
            const auto begin = static_cast<std::size_t>(node->v.element.original_tag.data - html.data());
            tags.push_back({begin, begin + node->v.element.original_tag.length});
        }
        if (const GumboVector* children = childrenOf(node)) {
            for (unsigned i = 0; i < children->length; ++i)
                stack.push_back(static_cast<const GumboNode*>(children->data[i]));
        }
    }
    std::sort(tags.begin(), tags.end(), [](const TagSpan& a, const TagSpan& b) { return a.begin < b.begin; });
    return tags;
}

// Checks the raw texts of the last parse against its tree. Up to the first disagreement the tree is
// right, since the text before it was parsed as it should be; the raw texts after it are guessed
// anew from the tree. Gives whether they changed, so that the page must be parsed again.
bool correctNoscriptContent(const GumboOutput* output, const std::string& html, std::string_view text,
                            const std::vector<EscapedRawText>& escaped, std::vector<RawText>& rawTexts) {
    const std::vector<TagSpan> tags = noscriptStartTags(output, html);
    std::size_t agreed = 0;
    while (agreed < tags.size() && agreed < rawTexts.size() && tags[agreed].end == escaped[agreed].start) ++agreed;
    if (agreed == tags.size() && agreed == rawTexts.size()) return false;

    // Start tags lie outside every escaped content, so only the growth of contents before them counts.
    const auto unescaped = [&](std::size_t offset) {
        const auto after =
            std::upper_bound(escaped.begin(), escaped.end(), offset,
                             [](std::size_t value, const EscapedRawText& e) { return value <= e.start; });
        return after == escaped.begin() ? offset : offset - std::prev(after)->growth;
    };
    std::vector<RawText> corrected(rawTexts.begin(), rawTexts.begin() + static_cast<std::ptrdiff_t>(agreed));
    std::size_t covered = corrected.empty() ? 0 : corrected.back().end;
    for (std::size_t i = agreed; i < tags.size(); ++i) {
        if (unescaped(tags[i].begin) < covered) continue;  // inside the raw text just taken
        const std::size_t begin = unescaped(tags[i].end);
        corrected.push_back({begin, noscriptContentEnd(text, begin)});
        covered = corrected.back().end;
    }
    // Each round settles at least one more tag; the check only guards against looping on a surprise.
    if (corrected == rawTexts) return false;
    rawTexts = std::move(corrected);
    return true;
}

}  // namespace

struct Page::Impl {
    std::string html;  // declared before the tree, which points into it
    Arena arena;       // holds the tree
    GumboOutput* output = nullptr;
};

Page::Page() : impl_(std::make_unique<Impl>()) {}
Page::Page(Page&&) noexcept = default;
Page& Page::operator=(Page&&) noexcept = default;
Page::~Page() = default;

Page Page::parse(std::string bytes) {
    const std::string text = carryReplacedCharacters(std::move(bytes));
    std::vector<RawText> rawTexts = guessNoscriptContent(text);
    for (;;) {
        Page page;
        Impl& impl = *page.impl_;
        const std::vector<EscapedRawText> escaped = escapeRawText(text, rawTexts, impl.html);
        GumboOptions options = kGumboDefaultOptions;
        options.allocator = &Arena::allocate;
        options.deallocator = &Arena::deallocate;
        options.userdata = &impl.arena;
        // With error recording on, gumbo copies the open elements for every error: quadratic on tag soup.
        options.max_errors = 0;
        impl.output = gumbo_parse_with_options(&options, impl.html.data(), impl.html.size());
        if (!correctNoscriptContent(impl.output, impl.html, text, escaped, rawTexts)) return page;
    }
}

const PageNode* Page::document() const { return impl_->output->document; }

std::string_view Page::parsedBytes() const { return impl_->html; }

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
            text += pageBytes(node->v.text.text, isReadAsWritten(node));
        } else if (const GumboVector* children = childrenOf(node)) {
            for (unsigned i = children->length; i > 0; --i) {
                stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
            }
        }
    }
    return text;
}

}  // namespace kavri
