#pragma once

#include "formats/Bytes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

namespace pellamy {

// One resource of a BLB archive, as its directory describes it.
struct BLBEntry {
    std::uint32_t hash = 0;
    std::uint8_t type = 0;
    std::uint8_t compression = 0; // 1: stored; aliasCompression: an alias; anything else: DCL implode
    std::uint64_t offset = 0;
    std::int64_t diskSize = 0;
    std::int64_t size = 0;
    // Of two entries with one hash (in different archives), the game uses
    // the one with the larger time stamp.
    std::uint32_t timeStamp = 0;

    // An alias has no bytes of its own: it stands for the entry whose hash
    // its disk-size field holds, and the game knows the resource by that one.
    static constexpr std::uint8_t aliasCompression = 0x65;
    bool isAlias() const { return compression == aliasCompression; }
    std::uint32_t aliasTarget() const { return std::uint32_t(diskSize); }

    friend bool operator==(const BLBEntry &, const BLBEntry &) = default;
};

// An open BLB archive of the game: its directory, read once, and the bytes
// of any entry on request. Used by one thread at a time (a load is a seek
// followed by a read on the one file handle).
//
// Malformed archives throw PellError::badData; failures to open, seek or
// read the file throw PellError::system with the system's description.
class BLBArchive {
public:
    explicit BLBArchive(const QString &path);
    // Reads an archive from an open device (the archive takes it over).
    explicit BLBArchive(std::unique_ptr<QIODevice> device, const QString &name = {});
    ~BLBArchive();

    BLBArchive(const BLBArchive &) = delete;
    BLBArchive &operator=(const BLBArchive &) = delete;

    const std::vector<BLBEntry> &entries() const { return m_entries; }

    // The entry's bytes, decompressed when needed. An alias has none of its
    // own (badData): load its target instead.
    Bytes load(const BLBEntry &entry);

private:
    void readDirectory();
    Bytes read(std::uint64_t offset, std::int64_t count);
    [[noreturn]] void failWithDeviceError() const;

    std::unique_ptr<QIODevice> m_handle;
    QString m_name;
    qint64 m_size = 0; // of the file, taken once when it is opened
    std::vector<BLBEntry> m_entries;
};

} // namespace pellamy
