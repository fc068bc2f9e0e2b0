// Opening a data file by type and content.
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "dormal/io/data_source.h"
#include "ascii_reader.h"
#include "read_events.h"
#include "workbook_sources.h"

namespace dormal {

namespace {

bool startsWith(const unsigned char* head, std::size_t n, std::initializer_list<unsigned char> magic) {
    if (n < magic.size())
        return false;
    std::size_t i = 0;
    for (const unsigned char c : magic)
        if (head[i++] != c)
            return false;
    return true;
}

// The descriptor of an opened data file, closed with the last reader that holds it.
class DataFd {
public:
    explicit DataFd(int fd) : fd_(fd) {}
    ~DataFd() { ::close(fd_); }
    DataFd(const DataFd&) = delete;
    DataFd& operator=(const DataFd&) = delete;

    // The first read waits until there is something to read or the writer has gone.
    void waitForWriter() { waitForWriter_ = true; }

    long read(char* to, std::size_t n) {
        if (waitForWriter_) {
            // A FIFO opened without blocking: wait, as a blocking open and read would, until
            // a writer sends data or has come and gone (then the read below sees the end).
            waitForWriter_ = false;
            pollfd p{fd_, POLLIN, 0};
            while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
            }
        }
        for (;;) {
            const ssize_t got = ::read(fd_, to, n);
            if (got >= 0)
                return static_cast<long>(got);
            if (errno != EINTR)
                return -1;
        }
    }

private:
    int fd_;
    bool waitForWriter_ = false;
};

// Why a file that is not a regular file is refused.
IoCause notRegularCause(mode_t mode, bool workbook) {
    const int n = S_ISFIFO(mode) ? 0 : S_ISCHR(mode) || S_ISBLK(mode) ? 1 : S_ISSOCK(mode) ? 2 : 3;
    return static_cast<IoCause>(static_cast<int>(workbook ? IoCause::WorkbookFifo : IoCause::NotRegularFifo) + n);
}

Error systemFailure(const std::string& path, int err) {
    return detail::openFailure(path, IoCause::System, err);
}

} // namespace

Result<std::unique_ptr<DataSource>> openDataFile(const std::string& path, DataFileType type,
                                                 const DataReadOptions& opt) {
    // Opened without blocking, so that a FIFO with no writer cannot hold the caller; what
    // the descriptor is decides the rest.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return systemFailure(path, errno);
    // Owns the descriptor from here on.
    auto file = std::make_shared<DataFd>(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return systemFailure(path, errno);
    if (S_ISDIR(st.st_mode))
        return systemFailure(path, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        if (type == DataFileType::Excel)
            return detail::openFailure(path, notRegularCause(st.st_mode, true));
        if (!opt.allowStreams)
            return detail::openFailure(path, notRegularCause(st.st_mode, false));
    }
    // From here on reads wait for data, as any program reading a pipe does.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return systemFailure(path, errno);

    if (type == DataFileType::Ascii) {
        // Read from this descriptor from its first byte: nothing is probed, nothing lost. A
        // named FIFO waits for its writer; an anonymous pipe (/dev/stdin, <(...)) has one.
        struct statfs fs {};
        if (S_ISFIFO(st.st_mode) && ::fstatfs(fd, &fs) == 0 && fs.f_type != PIPEFS_MAGIC)
            file->waitForWriter();
        return detail::makeAsciiSourceFromReader([file](char* to, std::size_t n) { return file->read(to, n); }, opt,
                                                 path);
    }

    // Workbooks are told apart by their content, whatever the extension says: a zip
    // package (.xlsx, .xlsm) or an OLE2 compound file (.xls).
    unsigned char head[8] = {};
    ssize_t got = 0;
    while ((got = ::pread(fd, head, sizeof head, 0)) < 0 && errno == EINTR) {
    }
    if (got < 0)
        return systemFailure(path, errno);
    file.reset();
    const auto n = static_cast<std::size_t>(got);
    if (startsWith(head, n, {'P', 'K', 0x03, 0x04}))
        return openXlsxSource(path, opt);
    if (startsWith(head, n, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}))
        return openXlsSource(path, opt);
    return detail::openFailure(path, n == 0 ? IoCause::EmptyFile : IoCause::NotWorkbook);
}

} // namespace dormal
