#include "cocos2d/UserDefault.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <tinyxml2.h>

#include "cocos2d/FileUtils.h"
#include "cocos2d/Utf8.h"

namespace cocos2d {

namespace {

const char* kRootName = "userDefaultRoot";
const char* kEntryName = "entry";
const char* kKeyAttribute = "key";
// Values XML cannot carry verbatim (invalid UTF-8, control characters,
// carriage returns) are stored as base64 with this attribute set.
const char* kEncodedAttribute = "base64";

// The temporary a write goes through: the file's name, this, and six
// random letters or digits. An older program wrote through the bare name.
const char* kTemporaryInfix = ".tmp";
const std::size_t kTemporaryRandomLength = 6;
const char* kDamagedInfix = ".damaged-";
// A file another hand changed while the program ran.
const char* kChangedInfix = ".changed-";
// What a symbolic link in place of the file led to when the store replaced
// the link by a file of its own.
const char* kLinkInfix = ".link-";

// Never destroyed: exit-time destructors of other objects still use the
// store after static objects of this file would have been torn down.
std::mutex& storeMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// Serialises the writes of the file, taken before the store's lock: a
// write in progress never holds up a reader of the store, and a later
// write always carries the later values.
std::mutex& fileMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// Whether flush and the opening of the store leave their writes for later
// (see holdWrites). Guarded by fileMutex.
bool writesHeld = false;

// Guarded by fileMutex.
std::function<void(const std::string&)>& problemReport()
{
    static auto* report = new std::function<void(const std::string&)>();
    return *report;
}

void reportProblem(const std::string& sentence)
{
    if (problemReport())
        problemReport()(sentence);
}

std::string fileName()
{
    return "UserDefault.xml";
}

// What the symbolic link at `path` holds; "" when `path` is no link.
std::string linkTarget(const std::string& path)
{
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof(target));
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// The settings file at `path` as a sentence names it: with the target of a
// symbolic link, `target`, so that the user knows which of their files is
// meant.
std::string fileInSentence(const std::string& path, const std::string& target)
{
    return "the settings file " + path + (target.empty() ? "" : ", a symbolic link to " + target + ",");
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Creates a new file named `prefix` + six random letters or digits; the
// exclusive creation follows no link and opens no existing FIFO or device.
// Its descriptor, -1 with errno set when none could be made.
int createTemporary(const std::string& prefix, std::string* name)
{
    *name = prefix + "XXXXXX";
    return ::mkostemp(name->data(), O_CLOEXEC);
}

// Whether a file name of the writable path is a temporary of the store's.
bool isTemporaryName(const std::string& name)
{
    const std::string temporary = fileName() + kTemporaryInfix;
    if (name == temporary)
        return true;
    if (name.compare(0, temporary.size() + 1, temporary + "-") != 0 ||
        name.size() != temporary.size() + 1 + kTemporaryRandomLength)
        return false;
    for (std::size_t i = temporary.size() + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// How setAside keeps the file.
enum class Aside {
    // Renamed: nothing is left under its old name.
    Rename,
    // Linked under the new name where the file system allows it (renamed
    // where it does not): the file stays at its old name too, so that the
    // write replacing it leaves no moment with no settings file at all.
    Link,
};

// Keeps `from` under the name of the store's file `path` + `infix` (by
// default ".damaged-") + the local time (with "-2", "-3", ... when that is
// taken), never over another file: a damaged file itself, or a copy of it.
// The new name, or "" with errno set.
std::string setAside(const std::string& from, const std::string& path, const char* infix = kDamagedInfix,
                     Aside how = Aside::Rename)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    const std::string base = path + infix + stamp;
    for (int n = 1; n < 100; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        // Never over another file: a name that is taken makes way for the
        // next number.
        if (how == Aside::Link) {
            if (::link(from.c_str(), name.c_str()) == 0)
                return name;
            // No hard links here (a file system without them, or one that
            // refuses them): renamed instead.
            if (errno != EEXIST)
                how = Aside::Rename;
        }
        if (how == Aside::Rename && FileUtils::getInstance()->renameFile(from, name))
            return name;
        const int error = errno;
        struct stat info {};
        if (::lstat(name.c_str(), &info) != 0) {
            errno = error;
            return "";
        }
    }
    errno = EEXIST;
    return "";
}

// The largest file the store reads or writes, for a sentence.
std::string largestFileText()
{
    return std::to_string(UserDefault::kLargestFileBytes / (1024 * 1024)) + " MB";
}

UserDefault*& instanceSlot()
{
    static UserDefault* instance = nullptr;
    return instance;
}

// The well-formed UTF-8 character at text[i]: its code point and length.
// False for a byte that starts none; `length` is then 1.
bool characterAt(const std::string& text, std::size_t i, uint32_t* codePoint, std::size_t* length)
{
    *length = utf8CharacterLength(reinterpret_cast<const uint8_t*>(text.data()) + i, text.size() - i, codePoint);
    if (*length > 0)
        return true;
    *length = 1;
    return false;
}

// Characters an XML 1.0 document carries as they are. Carriage returns
// would read back as line feeds, and DEL is kept out as well.
bool isPlainXmlCharacter(uint32_t c)
{
    return c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7F) || (c > 0x7F && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A value that is not such text (invalid UTF-8, control characters) is
// written as base64, so the file stays well-formed and reads back exactly.
bool needsEncoding(const std::string& value)
{
    uint32_t c = 0;
    std::size_t length = 0;
    for (std::size_t i = 0; i < value.size(); i += length)
        if (!characterAt(value, i, &c, &length) || !isPlainXmlCharacter(c))
            return true;
    return false;
}

// Keys are attribute text: anything but plain characters (tab and line feed
// included, which attributes do not keep) becomes U+FFFD.
std::string keyText(const std::string& key)
{
    std::string text;
    uint32_t c = 0;
    std::size_t length = 0;
    for (std::size_t i = 0; i < key.size(); i += length) {
        if (characterAt(key, i, &c, &length) && c >= 0x20 && isPlainXmlCharacter(c))
            text.append(key, i, length);
        else
            text += "\xEF\xBF\xBD";
    }
    return text;
}

bool writeAll(int fd, const char* bytes, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Copies what the regular file open as `from` holds into `to`, a piece at
// a time, never more than the store reads: EFBIG past that.
bool copyBounded(int from, int to)
{
    char buffer[65536];
    std::size_t copied = 0;
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof(buffer));
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        copied += static_cast<std::size_t>(count);
        if (copied > UserDefault::kLargestFileBytes) {
            errno = EFBIG;
            return false;
        }
        if (!writeAll(to, buffer, static_cast<std::size_t>(count)))
            return false;
    }
}

// A copy of what the file at `path` holds (through a link, what its target
// holds) beside it, under the name setAside gives with `infix`: written
// under a temporary name, forced to the disk, then named. A file of more
// than the store reads is not copied (EFBIG). The copy's name, or "" with
// errno set.
std::string keepCopy(const std::string& path, const char* infix)
{
    const int in = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in < 0)
        return "";
    struct stat info {};
    int refused = 0;
    if (::fstat(in, &info) != 0)
        refused = errno;
    else if (!S_ISREG(info.st_mode))
        refused = EINVAL;
    else if (static_cast<unsigned long long>(info.st_size) > UserDefault::kLargestFileBytes)
        refused = EFBIG;
    if (refused != 0) {
        ::close(in);
        errno = refused;
        return "";
    }
    std::string temporary;
    const int fd = createTemporary(path + kTemporaryInfix + "-", &temporary);
    if (fd < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return "";
    }
    bool ok = copyBounded(in, fd) && ::fsync(fd) == 0;
    int error = errno;
    ::close(in);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    std::string copy;
    if (ok) {
        copy = setAside(temporary, path, infix);
        error = errno;
    }
    if (copy.empty()) {
        ::unlink(temporary.c_str());
        errno = error;
    }
    return copy;
}

// Keeps the store's file at `path` aside under the name setAside gives
// with `infix`, `how` it says. A symbolic link is kept as a copy of what it
// holds now: a link to the link, or the link renamed, would follow later
// edits of its target, which the store never writes. Kept by a rename, the
// link is then removed, as a renamed file leaves the path. The name it is
// kept under, or "" with errno set.
std::string keepAside(const std::string& path, const char* infix, Aside how)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return setAside(path, path, infix, how);
    const std::string copy = keepCopy(path, infix);
    if (copy.empty() || how != Aside::Rename || ::unlink(path.c_str()) == 0)
        return copy;
    const int error = errno;
    ::unlink(copy.c_str());
    errno = error;
    return "";
}

// Whether the regular file at `path` holds `expected` and nothing else,
// read a piece at a time and never past one piece beyond `expected`. A
// file that cannot be read differs.
bool holdsExactly(const std::string& path, const std::string& expected)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[65536];
    std::size_t at = 0;
    while (same) {
        const ssize_t count = ::read(fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            same = count == 0 && at == expected.size();
            break;
        }
        const std::size_t n = static_cast<std::size_t>(count);
        same = n <= expected.size() - at && std::memcmp(buffer, expected.data() + at, n) == 0;
        at += n;
    }
    ::close(fd);
    return same;
}

long long wallClockNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long nanoseconds(const struct timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

// Whether a write after the look at `lookNs` (wall clock, read before the
// file was looked at) is sure to leave the file described by `info` with
// other times: its later time lies a whole tick of the file system's clock
// before the look. Times without a fraction of a second come from a file
// system that keeps whole seconds (ext2 and ext3 with small inodes) or two
// (FAT): two seconds covers both. Others keep finer times, taken from the
// kernel's coarse clock, which ticks every few milliseconds.
bool timesSettled(const struct ::stat& info, long long lookNs)
{
    const bool wholeSeconds = info.st_mtim.tv_nsec == 0 || info.st_ctim.tv_nsec == 0;
    const long long tickNs = wholeSeconds ? 2000000000LL : 100000000LL;
    return lookNs - std::max(nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)) >= tickNs;
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

UserDefault::UserDefault() = default;

UserDefault* UserDefault::getInstance()
{
    {
        // Once the store is there, a caller never waits for a write.
        std::lock_guard<std::mutex> lock(storeMutex());
        if (UserDefault* instance = instanceSlot())
            return instance;
    }
    std::lock_guard<std::mutex> fileLock(fileMutex());
    std::lock_guard<std::mutex> lock(storeMutex());
    UserDefault*& instance = instanceSlot();
    if (!instance) {
        instance = new UserDefault();
        // Regular files only: the store never makes links, FIFOs or folders.
        FileUtils::removeRegularFilesIf(folderOf(getXMLFilePath()), isTemporaryName);
        // A missing store is created at once, and so is the one that
        // replaces a file set aside, unless writes are held: the first
        // flush after the hold writes it then.
        if (instance->load()) {
            if (writesHeld)
                instance->_dirty = true;
            else
                instance->writeFile(instance->serialize(), true);
        }
    }
    return instance;
}

void UserDefault::destroyInstance()
{
    std::lock_guard<std::mutex> fileLock(fileMutex());
    std::lock_guard<std::mutex> lock(storeMutex());
    UserDefault*& instance = instanceSlot();
    if (instance && instance->_dirty)
        instance->writeFile(instance->serialize(), true);
    delete instance;
    instance = nullptr;
}

const std::string& UserDefault::getXMLFilePath()
{
    static const std::string* path = new std::string(FileUtils::getInstance()->getWritablePath() + fileName());
    return *path;
}

bool UserDefault::isXMLFileExist()
{
    struct stat info {};
    return ::stat(getXMLFilePath().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void UserDefault::holdWrites(bool held)
{
    std::lock_guard<std::mutex> fileLock(fileMutex());
    writesHeld = held;
}

void UserDefault::setProblemReport(std::function<void(const std::string&)> report)
{
    std::lock_guard<std::mutex> fileLock(fileMutex());
    problemReport() = std::move(report);
}

bool UserDefault::load()
{
    _values.clear();
    const std::string& path = getXMLFilePath();
    const long long lookNs = wallClockNs();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    // A FIFO or a device reads as an empty store and is replaced by the
    // first write; a folder makes every write fail, which is said then.
    if (!S_ISREG(info.st_mode))
        return true;
    // None of the program's: set aside by its size alone, unread.
    if (static_cast<unsigned long long>(info.st_size) > kLargestFileBytes)
        return setAsideUnusable("cannot be used (it holds " + std::to_string(info.st_size) + " bytes, more than the " +
                                    largestFileText() + " the program reads from a settings file)",
                                0);
    std::string text;
    if (!FileUtils::readRegularFile(path, &text, kLargestFileBytes))
        return setAsideUnusable("cannot be read (" + std::string(std::strerror(errno)) + ")", 0);
    // An empty file holds nothing to keep. As it was before it was read:
    // a change made while it was read is one the next write must keep.
    if (text.empty() || !readEntries(text)) {
        markFile(info, text, lookNs);
        return false;
    }
    return true;
}

bool UserDefault::setAsideUnusable(const std::string& problem, std::size_t kept)
{
    const std::string& path = getXMLFilePath();
    const std::string file = fileInSentence(path, linkTarget(path));
    const std::string aside = keepAside(path, kDamagedInfix, Aside::Rename);
    if (aside.empty()) {
        _fileKept = true;
        reportProblem(file + " " + problem + " nor set aside (" + std::strerror(errno) +
                      (kept > 0 ? "); the program does not save its settings over it"
                                : "); the program runs with the default settings and does not save them over it"));
        return false;
    }
    reportProblem(file + " " + problem + "; it was set aside as " + aside +
                  (kept > 0 ? " and the " + std::to_string(kept) + " settings read from it are kept"
                            : " and the program starts with the default settings"));
    return true;
}

bool UserDefault::FileMark::operator==(const FileMark& other) const
{
    return known == other.known && device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

UserDefault::FileMark UserDefault::markOf(const struct ::stat& info)
{
    FileMark mark;
    mark.known = true;
    mark.device = info.st_dev;
    mark.inode = info.st_ino;
    mark.size = info.st_size;
    mark.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    mark.changedNs = static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
    return mark;
}

void UserDefault::markFile(const struct ::stat& info, const std::string& text, long long lookNs)
{
    _mark = markOf(info);
    _markText = text;
    _markSettled = timesSettled(info, lookNs);
}

bool UserDefault::changedOnDisk()
{
    const std::string& path = getXMLFilePath();
    const long long lookNs = wallClockNs();
    struct stat info {};
    // Nothing to keep: removed, or no regular file (a FIFO, a folder).
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (!_mark.known)
        return true;
    const FileMark now = markOf(info);
    if (now == _mark && _markSettled)
        return false;
    // Another size is another file, told without reading it (it may be far
    // larger than any the program writes).
    if (now.size != _mark.size)
        return true;
    // Touched, its mode changed, written again with the same bytes, or
    // written in the tick of the last look, which leaves the times as they
    // were: the bytes decide. One that cannot be read is kept all the same.
    if (!holdsExactly(path, _markText))
        return true;
    // As the program left it: what this look saw is the mark from now on.
    _mark = now;
    _markSettled = timesSettled(info, lookNs);
    return false;
}

namespace {

// The value of one entry element into `values`; false when it has no key
// or its value does not decode.
bool readEntry(const tinyxml2::XMLElement* entry, std::map<std::string, std::string>& values)
{
    const char* key = entry->Attribute(kKeyAttribute);
    if (!key)
        return false;
    const char* text = entry->GetText();
    std::string value = text ? text : "";
    if (entry->BoolAttribute(kEncodedAttribute, false)) {
        std::string decoded;
        if (!UserDefault::decodeBase64(value, &decoded))
            return false;
        value = decoded;
    }
    values[key] = value;
    return true;
}

// The entries of a damaged file that are whole: each "<entry" up to the
// next one (or the end, less the root's closing tag) that parses by
// itself.
std::size_t salvageEntries(const std::string& text, std::map<std::string, std::string>& values)
{
    const std::string open = std::string("<") + kEntryName;
    const std::string rootEnd = std::string("</") + kRootName + ">";
    auto entryStart = [&](std::size_t from) {
        for (std::size_t at = text.find(open, from); at != std::string::npos; at = text.find(open, at + 1)) {
            const char next = at + open.size() < text.size() ? text[at + open.size()] : '\0';
            if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n')
                return at;
        }
        return std::string::npos;
    };
    std::size_t count = 0;
    for (std::size_t at = entryStart(0); at != std::string::npos;) {
        const std::size_t next = entryStart(at + 1);
        std::string piece = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos) {
            const std::size_t end = piece.rfind(rootEnd);
            if (end != std::string::npos)
                piece.erase(end);
        }
        tinyxml2::XMLDocument document;
        if (document.Parse(piece.data(), piece.size()) == tinyxml2::XML_SUCCESS) {
            const tinyxml2::XMLElement* entry = document.FirstChildElement(kEntryName);
            if (entry && !entry->NextSiblingElement() && readEntry(entry, values))
                ++count;
        }
        at = next;
    }
    return count;
}

} // namespace

bool UserDefault::readEntries(const std::string& text)
{
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = nullptr;
    std::string fault;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        fault = "it is damaged at line " + std::to_string(document.ErrorLineNum());
    else if (!(root = document.FirstChildElement(kRootName)))
        fault = "it holds no settings";
    if (fault.empty()) {
        // An entry that does not read (no key, or an encoded value that is
        // no base64) makes a file that parses a damaged one all the same:
        // it is set aside before a write drops what the entry held.
        for (const tinyxml2::XMLElement* entry = root->FirstChildElement(kEntryName); entry;
             entry = entry->NextSiblingElement(kEntryName))
            if (!readEntry(entry, _values) && fault.empty())
                fault = entry->Attribute(kKeyAttribute)
                            ? std::string("the value for \"") + entry->Attribute(kKeyAttribute) + "\" is not base64"
                            : "an entry at line " + std::to_string(entry->GetLineNum()) + " has no key";
        if (fault.empty())
            return false;
    }
    const std::size_t kept = root ? _values.size() : salvageEntries(text, _values);
    return setAsideUnusable("cannot be used (" + fault + ")", kept);
}

std::string UserDefault::serialize() const
{
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    tinyxml2::XMLElement* root = document.NewElement(kRootName);
    document.InsertEndChild(root);
    for (const auto& [key, value] : _values) {
        tinyxml2::XMLElement* entry = document.NewElement(kEntryName);
        entry->SetAttribute(kKeyAttribute, keyText(key).c_str());
        if (needsEncoding(value)) {
            entry->SetAttribute(kEncodedAttribute, true);
            entry->SetText(encodeBase64(reinterpret_cast<const unsigned char*>(value.data()), value.size()).c_str());
        } else {
            entry->SetText(value.c_str());
        }
        root->InsertEndChild(entry);
    }
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}

bool UserDefault::writeChanges(bool durable)
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(storeMutex());
        if (!_dirty)
            return true;
        text = serialize();
        _dirty = false;
    }
    if (writeFile(text, durable))
        return true;
    std::lock_guard<std::mutex> lock(storeMutex());
    _dirty = true;
    return false;
}

bool UserDefault::writeFile(const std::string& text, bool durable)
{
    if (_fileKept)
        return false;
    // Never a file that the store would refuse to read back: only values
    // set from a file edited by hand can come to that much.
    if (text.size() > kLargestFileBytes) {
        reportWriteFailure("they take " + std::to_string(text.size()) + " bytes, more than the " + largestFileText() +
                           " a settings file may hold");
        return false;
    }
    // A fresh temporary renamed over the file: a reader (or a crash) sees
    // either the old file or the new one, never half of one.
    const std::string& path = getXMLFilePath();
    std::string temporary;
    int fd = createTemporary(path + kTemporaryInfix + "-", &temporary);
    if (fd < 0 && errno == ENOENT) {
        FileUtils::getInstance()->createDirectory(FileUtils::getInstance()->getWritablePath());
        fd = createTemporary(path + kTemporaryInfix + "-", &temporary);
    }
    if (fd < 0) {
        reportWriteFailure(std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, text.data(), text.size());
    if (durable)
        ok = (::fsync(fd) == 0) && ok;
    const long long lookNs = wallClockNs();
    struct stat written {};
    ok = (::fstat(fd, &written) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    int error = errno;
    std::string failure;
    if (ok && !keepReplacedFile(&failure)) {
        error = errno;
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        reportWriteFailure(failure + std::strerror(error));
        return false;
    }
    // The file now at the path is this write's unless another hand put one
    // there at once: that one is then kept by the next write. Marked as it
    // was written, before any other hand could reach it: an edit made
    // between the rename and a look at the path would otherwise pass for
    // the program's own file. Its times are of this moment, so the next
    // look reads its bytes.
    struct stat now {};
    if (::stat(path.c_str(), &now) == 0 && now.st_dev == written.st_dev && now.st_ino == written.st_ino)
        markFile(written, text, lookNs);
    else
        _mark = FileMark();
    // In place, but not known to outlive a power cut until its folder is
    // synced: a sync that fails counts as a failed write, which the next
    // save makes again.
    if (durable && !FileUtils::syncFolderOf(path)) {
        reportSyncFailure(std::strerror(errno));
        return false;
    }
    _writeFailureReported = false;
    _syncFailureReported = false;
    return true;
}

bool UserDefault::keepReplacedFile(std::string* failure)
{
    const std::string& path = getXMLFilePath();
    const std::string target = linkTarget(path);
    const std::string file = fileInSentence(path, target);
    const bool changed = changedOnDisk();
    if (!changed && target.empty())
        return true;
    if (!changed) {
        // A link leading to nothing, or to no regular file (a FIFO, a
        // folder): it holds no settings to keep.
        struct stat info {};
        std::string nothing;
        if (::stat(path.c_str(), &info) != 0) {
            if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)
                nothing = std::strerror(errno);
        } else if (!S_ISREG(info.st_mode)) {
            nothing = "it is no regular file";
        }
        if (!nothing.empty()) {
            reportProblem(file + " is replaced by a file of the program's own; " + target +
                          " holds no settings to set aside (" + nothing + ")");
            return true;
        }
    }
    // Changed by another hand since it was read or last written: kept
    // whole, as a damaged file is. A link is kept as a copy of what its
    // target holds now (a link to it would follow later edits), changed or
    // not: the user's file it leads to is never written, and the link is
    // replaced by the rename that follows.
    const std::string aside = changed ? keepAside(path, kChangedInfix, Aside::Link) : keepCopy(path, kLinkInfix);
    if (aside.empty()) {
        const int error = errno;
        *failure = changed ? "it was changed on disk since the program read or wrote it, and cannot be set aside: "
                           : "it is a symbolic link to " + target + ", and what that holds cannot be set aside: ";
        errno = error;
        return false;
    }
    if (changed)
        reportProblem(file + " was changed on disk since the program read or wrote it: " +
                      (target.empty() ? "it was set aside as " : "a copy of what it holds was set aside as ") + aside +
                      " and the program's settings are written in its place");
    else
        reportProblem(file + " is replaced by a file of the program's own: a copy of what " + target +
                      " holds was set aside as " + aside + ", and " + target + " is never written");
    return true;
}

void UserDefault::reportWriteFailure(const std::string& reason)
{
    if (_writeFailureReported)
        return;
    _writeFailureReported = true;
    reportProblem("cannot save the settings to " + getXMLFilePath() + " (" + reason +
                  "); changes to the settings are lost when the program ends");
}

void UserDefault::reportSyncFailure(const std::string& reason)
{
    // The file is in place and holds the settings: only a power cut before
    // the system writes the folder out could still bring the older file
    // back.
    if (_syncFailureReported)
        return;
    _syncFailureReported = true;
    reportProblem("the settings were written to " + getXMLFilePath() + " but its folder could not be synced (" +
                  reason + "): the next start reads them from it, unless the power fails before the system has "
                  "written the folder out; the next save writes them again and syncs the folder");
}

bool UserDefault::lookup(const char* key, std::string* value)
{
    if (!key)
        return false;
    auto it = _values.find(key);
    if (it == _values.end())
        return false;
    *value = it->second;
    return true;
}

void UserDefault::store(const char* key, const std::string& value)
{
    if (!key)
        return;
    _values[key] = value;
    _dirty = true;
}

bool UserDefault::getBoolForKey(const char* key)
{
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    std::string value;
    if (!lookup(key, &value))
        return defaultValue;
    if (value == "true" || value == "1")
        return true;
    if (value == "false" || value == "0")
        return false;
    return defaultValue;
}

int UserDefault::getIntegerForKey(const char* key)
{
    return getIntegerForKey(key, 0);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    std::string value;
    if (!lookup(key, &value) || value.empty())
        return defaultValue;
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(value.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return defaultValue;
    return static_cast<int>(parsed);
}

float UserDefault::getFloatForKey(const char* key)
{
    return getFloatForKey(key, 0.0f);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    return static_cast<float>(getDoubleForKey(key, static_cast<double>(defaultValue)));
}

double UserDefault::getDoubleForKey(const char* key)
{
    return getDoubleForKey(key, 0.0);
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    std::string value;
    if (!lookup(key, &value) || value.empty())
        return defaultValue;
    char* end = nullptr;
    double parsed = std::strtod(value.c_str(), &end);
    if (*end != '\0')
        return defaultValue;
    return parsed;
}

std::string UserDefault::getStringForKey(const char* key)
{
    return getStringForKey(key, "");
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    std::string value;
    return lookup(key, &value) ? value : defaultValue;
}

Data UserDefault::getDataForKey(const char* key)
{
    return getDataForKey(key, Data::Null);
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue)
{
    bool firstUndecodable = false;
    {
        std::lock_guard<std::mutex> lock(storeMutex());
        std::string value;
        std::string bytes;
        if (!lookup(key, &value))
            return defaultValue;
        if (decodeBase64(value, &bytes)) {
            Data data;
            if (!bytes.empty())
                data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            return data;
        }
        firstUndecodable = !_undecodableValueReported;
        _undecodableValueReported = true;
    }
    if (firstUndecodable)
        keepUndecodableValue(key);
    return defaultValue;
}

void UserDefault::keepUndecodableValue(const char* key)
{
    // The file still holds the value as it was read (every write carries
    // it until the key is set anew), so a copy of it keeps the value.
    std::lock_guard<std::mutex> fileLock(fileMutex());
    const std::string& path = getXMLFilePath();
    const std::string file = fileInSentence(path, linkTarget(path));
    const std::string copy = keepCopy(path, kDamagedInfix);
    reportProblem(file + " holds a value for \"" + key +
                  "\" that cannot be read (it is not base64): that setting is not taken from it, and " +
                  (copy.empty() ? "no copy of the file could be kept (" + std::string(std::strerror(errno)) + ")"
                                : "a copy of the file was set aside as " + copy));
}

void UserDefault::setBoolForKey(const char* key, bool value)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    store(key, value ? "true" : "false");
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    store(key, std::to_string(value));
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    std::lock_guard<std::mutex> lock(storeMutex());
    store(key, text);
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%.17g", value);
    std::lock_guard<std::mutex> lock(storeMutex());
    store(key, text);
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    store(key, value);
}

void UserDefault::setDataForKey(const char* key, const Data& value)
{
    std::string encoded = value.isNull() ? std::string() : encodeBase64(value.getBytes(), value.getSize());
    std::lock_guard<std::mutex> lock(storeMutex());
    store(key, encoded);
}

void UserDefault::deleteValueForKey(const char* key)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    if (key && _values.erase(key) > 0)
        _dirty = true;
}

bool UserDefault::hasKeyWithPrefix(const std::string& prefix)
{
    std::lock_guard<std::mutex> lock(storeMutex());
    const auto it = _values.lower_bound(prefix);
    return it != _values.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

void UserDefault::flush()
{
    std::lock_guard<std::mutex> fileLock(fileMutex());
    if (!writesHeld)
        writeChanges(true);
}

std::string UserDefault::encodeBase64(const unsigned char* data, std::size_t length)
{
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < length; i += 3) {
        unsigned int n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (i < length) {
        unsigned int n = data[i] << 16;
        if (i + 1 < length)
            n |= data[i + 1] << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += (i + 1 < length) ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool UserDefault::decodeBase64(const std::string& text, std::string* out)
{
    out->clear();
    unsigned int buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = base64Value(c);
        if (value < 0 || padding > 0)
            return false;
        buffer = (buffer << 6) | static_cast<unsigned int>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return padding <= 2;
}

} // namespace cocos2d
