#pragma once

#include <QtGlobal>

//! For tests: what makes files::writeAtomically() fail as a full or broken disk would.
namespace files::testing {

//! Where a write of files::writeAtomically() is made to fail.
enum class WriteStep
{
    //! The bytes past `after` are refused.
    Write,
    //! The sync to the disk fails (where a full disk shows with delayed allocation).
    Sync,
};

struct WriteFault
{
    WriteStep step;
    int error;
    qint64 after = 0;
};

//! While it lives, every files::writeAtomically() on any thread meets `fault`.
class ScopedWriteFault final
{
public:
    explicit ScopedWriteFault(WriteFault fault);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault &) = delete;
    ScopedWriteFault &operator=(const ScopedWriteFault &) = delete;

private:
    WriteFault m_fault;
    const WriteFault *m_previous;
};

} // namespace files::testing
