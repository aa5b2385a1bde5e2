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
    std::uint8_t compression = 0; // 1: stored; anything else: DCL implode
    std::uint64_t offset = 0;
    std::int64_t diskSize = 0;
    std::int64_t size = 0;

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

    // The entry's bytes, decompressed when needed.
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
