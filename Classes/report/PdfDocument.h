#pragma once

#include <string>

#include <hpdf.h>

// One libharu document whose every error is caught: the error handler
// records the first error in the object (nothing throws or jumps through
// libharu's frames), and after that ok() is false and the operations below
// do nothing and return null or 0. The document is freed with the object.
//
// Saving never leaves a partial file under the final name: the bytes go to
// a fresh temporary file in the target's folder, are flushed to the disk
// and renamed over the target; on any failure the temporary file is
// removed.
class PdfDocument {
public:
    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // The document exists and no error has been reported.
    bool ok() const { return _doc != nullptr && _error == HPDF_OK; }
    // libharu's first error and detail code (HPDF_OK when none).
    HPDF_STATUS error() const { return _error; }
    HPDF_STATUS errorDetail() const { return _detail; }
    // Marks the document failed for a reason of the caller's own.
    void fail(HPDF_STATUS error);
    std::string errorText() const;
    HPDF_Doc handle() const { return _doc; }

    // All streams compressed, outlines shown, UTF encodings enabled.
    bool setUp();
    // A TrueType font file, embedded, in the "UTF-8" encoding (after setUp).
    HPDF_Font loadTrueTypeFont(const std::string& path);
    HPDF_Image loadPng(const std::string& path);
    // One portrait Letter page, 612 x 792 points.
    HPDF_Page addLetterPage();
    // Width of `text` in the page's current font and size.
    float textWidth(HPDF_Page page, const std::string& text);

    // Writes the document to `path` as described above. False (and nothing
    // under `path` changed) on any failure.
    bool saveTo(const std::string& path);

private:
    static void HPDF_STDCALL onError(HPDF_STATUS error, HPDF_STATUS detail, void* userData);

    HPDF_Doc _doc = nullptr;
    HPDF_STATUS _error = HPDF_OK;
    HPDF_STATUS _detail = HPDF_OK;
};
