// SPDX-License-Identifier: MIT
// The parse of a page and the document it builds.
#include "pages/page.h"

#include <lexbor/html/interfaces/document.h>

#include <new>
#include <stdexcept>
#include <string>

namespace kavri {

namespace {

struct DocumentDestroy {
    void operator()(lxb_html_document_t* document) const noexcept { lxb_html_document_destroy(document); }
};
using DocumentPtr = std::unique_ptr<lxb_html_document_t, DocumentDestroy>;

[[noreturn]] void outOfMemory() {
    // Exceptions must not cross lexbor's frames; this runs after it has returned.
    if (const std::new_handler handler = std::get_new_handler()) handler();
    throw std::bad_alloc();
}

}  // namespace

struct Page::Impl {
    DocumentPtr document;
};

Page::Page() : impl_(std::make_unique<Impl>()) {}
Page::Page(Page&&) noexcept = default;
Page& Page::operator=(Page&&) noexcept = default;
Page::~Page() = default;

Page Page::parse(std::string_view bytes) {
    Page page;
    // A fresh document for each page: a document used before keeps the quirks mode of its last page.
    page.impl_->document.reset(lxb_html_document_create());
    lxb_html_document_t* document = page.impl_->document.get();
    if (document == nullptr) outOfMemory();
    lxb_html_document_scripting_set(document, true);
    // The whole page as one buffer: lexbor's chunked parse builds wrong trees on some chunk boundaries.
    const lxb_status_t status =
        lxb_html_document_parse(document, reinterpret_cast<const lxb_char_t*>(bytes.data()), bytes.size());
    // lexbor reports some failed allocations as the object it could not make being null.
    if (status == LXB_STATUS_ERROR_MEMORY_ALLOCATION || status == LXB_STATUS_ERROR_OBJECT_IS_NULL) outOfMemory();
    if (status != LXB_STATUS_OK) {
        throw std::runtime_error("lexbor could not parse the page: status " + std::to_string(status));
    }
    return page;
}

const PageNode* Page::document() const { return lxb_dom_interface_node(impl_->document.get()); }

}  // namespace kavri
