#pragma once
// The per-user key-value store: one XML file ("UserDefault.xml") in the
// writable path, an element per key under one root element. A set changes
// the value held in memory; flush() (and destroyInstance) writes every
// change at once, through a fresh temporary file beside it (created
// exclusively, so a link or a FIFO under its name is never followed or
// waited for) that is forced to the disk, renamed into place, and the
// folder synced, so the file is never left half-written and a power cut
// cannot bring the old one back. Saving a dozen keys thus writes the file
// once, however large it is. A store that would take more than
// kLargestFileBytes is not written, and that is said as a failed write: no
// file of the store's own is ever refused when read. One lock guards every
// access (several threads use the store); the file is written outside it.
//
// A file that cannot be read or is damaged is never lost: it is renamed to
// "UserDefault.xml.damaged-YYYYMMDD-HHMMSS" (local time) before a new one
// is written, keeping whatever complete entries could be read from it. An
// entry whose encoded value is no base64 makes a file damaged too, and so
// does a file of more than kLargestFileBytes, which is set aside unread. A
// value read as binary that is no base64 gives the caller's default, and a
// copy of the file is set aside under such a name (once), since the next
// write of that key drops what the file held.
// A file changed on disk since the store last read or wrote it (edited by
// hand while the program runs) is never lost either: the write that would
// replace it first keeps it, whole, as
// "UserDefault.xml.changed-YYYYMMDD-HHMMSS" (local time) and says so: a
// second link to it, so that the path never stands empty (renamed where the
// file system has no links); where it cannot be kept, the write is not
// made.
// A file that is a symbolic link is kept as a copy of what it holds at that
// moment (a link to it would follow later edits of its target): a damaged
// one when it is read, under the damaged name, and the link removed, as a
// damaged file is renamed; any other by the write that replaces the link,
// under the changed name when it was changed and otherwise as
// "UserDefault.xml.link-YYYYMMDD-HHMMSS", which is said. The link's target
// is never written. One whose target holds more than kLargestFileBytes, or
// cannot be read, is not copied: it cannot be kept, and the store does not
// write over it.
// The file's identity as last read or written (device, inode, size,
// modification and change times) tells at once that nothing touched it,
// once those times lie a tick of the file system's clock before the look
// that took them; another size tells a change at once, unread. Otherwise
// the bytes decide, read a piece at a time: a touch, a change of mode or
// the store's own rename into place is no change, and a write in the tick
// of the last look, which leaves the times as they were, is one.
// Temporaries that an ended program left are removed when the store is
// first opened.
//
// Absent keys give the caller's default. Binary values are base64 and an
// empty value reads back as empty (not as the default). The file is always
// well-formed XML: a string that XML cannot carry as it is (invalid UTF-8,
// control characters) is stored as base64 and reads back exactly, and a
// key's characters that XML cannot carry are written as U+FFFD.
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "cocos2d/Data.h"

struct stat;

namespace cocos2d {

class UserDefault {
public:
    // The largest settings file read or written. The largest the program
    // writes (four configuration slots, 500 queued usage records under
    // "analyticsPacket" and the rest) comes to about half a megabyte: a
    // larger file is none of the program's, and reading it whole would hold
    // the start, or a save, for as long as the disk takes, with all of it in
    // memory.
    static constexpr std::size_t kLargestFileBytes = 16 * 1024 * 1024;

    // Opens the file, or creates it when missing; an empty file, or
    // anything but a regular file, reads as an empty store. A file that
    // cannot be read or does not parse is set aside (see above) and a new
    // one written with the entries that could be read.
    static UserDefault* getInstance();
    // Writes what is not yet written and drops the instance; the next
    // getInstance reads the file again.
    static void destroyInstance();
    static bool isXMLFileExist();
    static const std::string& getXMLFilePath();
    // While writes are held, flush and the opening of the store write
    // nothing: what they would write waits for the first flush after the
    // hold (destroyInstance writes it all the same). A start holds them,
    // so that the settings it stores one after another make one write,
    // made on a thread of its own where the syncs hold up no window.
    static void holdWrites(bool held);
    // Receives a sentence for the user whenever the store sets a file
    // aside, and the first time a write fails, or a written file's folder
    // cannot be synced (each again after a write has succeeded). Unset,
    // nothing is said.
    static void setProblemReport(std::function<void(const std::string&)> report);

    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key);
    float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key);
    double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);
    Data getDataForKey(const char* key);
    Data getDataForKey(const char* key, const Data& defaultValue);

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);
    void setDataForKey(const char* key, const Data& value);
    void deleteValueForKey(const char* key);
    // Whether any key begins with `prefix`.
    bool hasKeyWithPrefix(const std::string& prefix);

    // Writes the values set since the last write and forces them to the
    // disk (unless writes are held).
    void flush();

    static std::string encodeBase64(const unsigned char* data, std::size_t length);
    // False on characters outside the base64 alphabet.
    static bool decodeBase64(const std::string& text, std::string* out);

private:
    UserDefault();
    ~UserDefault() = default;

    bool lookup(const char* key, std::string* value);
    void store(const char* key, const std::string& value);
    // Reads the file; true when it must be written at once (it was missing
    // or has been set aside).
    bool load();
    // The entries of the file's text; a damaged file is set aside with
    // what could be read of it kept: true then.
    bool readEntries(const std::string& text);
    // The store as the file's text. The caller holds the store's lock.
    std::string serialize() const;
    // Writes the values set since the last write, when there are any. The
    // caller holds the file lock and not the store's lock.
    bool writeChanges(bool durable);
    bool writeFile(const std::string& text, bool durable);
    // Keeps what the write about to be renamed into place would replace
    // and is not the store's own (see above), and says so; false, with
    // `failure` and errno saying why, when it cannot be kept. The caller
    // holds the file lock.
    bool keepReplacedFile(std::string* failure);
    void reportWriteFailure(const std::string& reason);
    // A value read as binary is not base64 (an edited or damaged file that
    // still parses): a copy of the file is kept beside it, named as a
    // damaged file set aside is, before a write drops the value, and that
    // is said. The caller holds neither lock.
    void keepUndecodableValue(const char* key);
    // The file was renamed into place but its folder not synced.
    void reportSyncFailure(const std::string& reason);
    // Sets the file aside as damaged (see above) for `problem` ("cannot be
    // read (...)", "cannot be used (...)"), having kept `kept` of its
    // settings, and says so; true when it was set aside, false when it is
    // kept in place and never written over.
    bool setAsideUnusable(const std::string& problem, std::size_t kept);
    // Notes the file at the path, as `info` describes it when looked at
    // `lookNs` (wall clock), as the one last read or written, holding `text`.
    // The caller holds the file lock.
    void markFile(const struct ::stat& info, const std::string& text, long long lookNs);
    // Whether a regular file at the path is not the one last read or
    // written: another hand changed it. The caller holds the file lock.
    bool changedOnDisk();

    std::map<std::string, std::string> _values;
    bool _dirty = false;
    // A damaged file could not be set aside: it is not written over.
    bool _fileKept = false;
    bool _writeFailureReported = false;
    bool _syncFailureReported = false;
    // Said, and the file copied, for the first such value only.
    bool _undecodableValueReported = false;
    // The file as last read or written (guarded by the file lock): what a
    // later write compares the file on disk with. Unknown until a regular
    // file was read or written.
    struct FileMark {
        bool known = false;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modifiedNs = 0;
        long long changedNs = 0;
        bool operator==(const FileMark& other) const;
    };
    static FileMark markOf(const struct ::stat& info);
    FileMark _mark;
    std::string _markText;
    // Whether the mark's times lay a whole tick of the file system's clock
    // before the look that took them: a later write then gives the file
    // other times, and a look that finds them as they were reads nothing.
    bool _markSettled = false;
};

} // namespace cocos2d
