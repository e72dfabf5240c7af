/*
 * Wraps a libharu document so that failures are recorded instead of thrown. The constructor
 * registers onError with the object as user data, and each method checks ok() before calling
 * libharu and again afterwards, turning any failure into null, 0 or false. fail and onError share
 * one rule, keep the first error, so errorText reports the earliest cause. saveTo renders the
 * document into libharu's memory stream, writes those bytes to a temporary file beside the target,
 * syncs and renames it into place, and then syncs the folder.
 */
#include "PdfDocument.h"

#include "DataFolders.h"
#include "cocos2d/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Error codes of our own, outside libharu's range (0x1001..0x10FF).
constexpr HPDF_STATUS kCreateFailed = 0x2001;
constexpr HPDF_STATUS kWriteFailed = 0x2002;

bool writeAll(int fd, const HPDF_BYTE* bytes, std::size_t size)
{
    // Loops until every byte is written, since write may accept only part of the buffer. EINTR
    // retries, and a zero return counts as failure so the loop cannot spin without progress.
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // The slash is kept so a file name can be appended: /a/b/r.pdf gives /a/b/.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// The process's file-creation mask without changing it (reading it with
// umask() would change it for a moment under the other threads).
mode_t currentUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    // 022 is used when the file cannot be opened or has no Umask line.
    unsigned mask = 022;
    if (status) {
        char line[128];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    return static_cast<mode_t>(mask);
}

} // namespace

PdfDocument::PdfDocument()
{
    // Every libharu error on this document reaches onError, with this object as user data.
    _doc = HPDF_New(&PdfDocument::onError, this);
    if (!_doc)
        _error = kCreateFailed;
}

PdfDocument::~PdfDocument()
{
    if (_doc)
        HPDF_Free(_doc);
}

void HPDF_STDCALL PdfDocument::onError(HPDF_STATUS error, HPDF_STATUS detail, void* userData)
{
    auto* self = static_cast<PdfDocument*>(userData);
    // Only the first error is kept, so error() and errorText report the earliest failure rather
    // than a later one.
    if (self->_error == HPDF_OK) {
        self->_error = error;
        self->_detail = detail;
    }
}

void PdfDocument::fail(HPDF_STATUS error)
{
    if (_error == HPDF_OK)
        _error = error;
}

std::string PdfDocument::errorText() const
{
    char text[64];
    std::snprintf(text, sizeof text, "PDF error 0x%04X (detail %u)", static_cast<unsigned>(_error),
                  static_cast<unsigned>(_detail));
    return text;
}

bool PdfDocument::setUp()
{
    // Each step runs only while no earlier one has failed.
    if (ok() && HPDF_SetCompressionMode(_doc, HPDF_COMP_ALL) != HPDF_OK)
        fail(kCreateFailed);
    if (ok() && HPDF_SetPageMode(_doc, HPDF_PAGE_MODE_USE_OUTLINE) != HPDF_OK)
        fail(kCreateFailed);
    // Required before loadTrueTypeFont can ask for the UTF-8 encoding.
    if (ok() && HPDF_UseUTFEncodings(_doc) != HPDF_OK)
        fail(kCreateFailed);
    return ok();
}

HPDF_Font PdfDocument::loadTrueTypeFont(const std::string& path)
{
    if (!ok() || path.empty()) {
        fail(HPDF_FILE_OPEN_ERROR);
        return nullptr;
    }
    // HPDF_TRUE embeds the font in the file.
    const char* name = HPDF_LoadTTFontFromFile(_doc, path.c_str(), HPDF_TRUE);
    // ok() is checked as well as the result, since the handler may have recorded an error during
    // the call.
    if (!ok() || !name) {
        fail(HPDF_FILE_OPEN_ERROR);
        return nullptr;
    }
    HPDF_Font font = HPDF_GetFont(_doc, name, "UTF-8");
    if (!ok() || !font) {
        fail(HPDF_INVALID_FONT_NAME);
        return nullptr;
    }
    return font;
}

HPDF_Image PdfDocument::loadPng(const std::string& path)
{
    if (!ok() || path.empty()) {
        fail(HPDF_FILE_OPEN_ERROR);
        return nullptr;
    }
    HPDF_Image image = HPDF_LoadPngImageFromFile(_doc, path.c_str());
    if (!ok() || !image) {
        fail(HPDF_INVALID_PNG_IMAGE);
        return nullptr;
    }
    return image;
}

HPDF_Page PdfDocument::addLetterPage()
{
    if (!ok())
        return nullptr;
    HPDF_Page page = HPDF_AddPage(_doc);
    if (!ok() || !page) {
        fail(HPDF_INVALID_PAGE);
        return nullptr;
    }
    if (HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT) != HPDF_OK) {
        fail(HPDF_INVALID_PAGE);
        return nullptr;
    }
    return page;
}

float PdfDocument::textWidth(HPDF_Page page, const std::string& text)
{
    if (!ok() || text.empty())
        return 0.0f;
    // A failure during the call gives 0 instead of whatever width libharu returned.
    const float width = HPDF_Page_TextWidth(page, text.c_str());
    return ok() ? width : 0.0f;
}

bool PdfDocument::saveTo(const std::string& path)
{
    if (!ok())
        return false;
    // An empty path, or one ending in a slash, cannot name a file.
    if (path.empty() || path.back() == '/') {
        fail(kWriteFailed);
        return false;
    }
    // The whole PDF is built in libharu's memory stream first, so nothing touches the disk until
    // it is complete; a short read counts as failure.
    if (HPDF_SaveToStream(_doc) != HPDF_OK || !ok()) {
        fail(kWriteFailed);
        return false;
    }
    const HPDF_UINT32 size = HPDF_GetStreamSize(_doc);
    std::vector<HPDF_BYTE> bytes(size);
    HPDF_UINT32 read = size;
    if (size == 0 || HPDF_ReadFromStream(_doc, bytes.data(), &read) != HPDF_OK || read != size || !ok()) {
        fail(kWriteFailed);
        return false;
    }

    const std::string folder = folderOf(path);
    // The temporary file sits in the target's folder so the rename stays within one file system.
    // mkstemp replaces XXXXXX and creates the file exclusively.
    std::string temporary = folder + kReportTemporaryPrefix + "XXXXXX";
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) {
        fail(kWriteFailed);
        return false;
    }
    // mkstemp makes the file private; a report is an ordinary document.
    ::fchmod(fd, 0666 & ~currentUmask());
    // fsync runs before the rename, so the name never points at data that is not yet on the disk.
    const bool written = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // The file is closed even after a failed write, so the descriptor is not leaked; a failed
    // close also counts as failure.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        fail(kWriteFailed);
        return false;
    }
    // Saved only once the rename is on the disk. A report whose folder
    // cannot be synced is not said to be saved, and is not left under its
    // name to be taken for saved: the preview that wrote it stays open to
    // save it again.
    if (!cocos2d::FileUtils::syncFolderOf(path)) {
        ::unlink(path.c_str());
        fail(kWriteFailed);
        return false;
    }
    return true;
}
