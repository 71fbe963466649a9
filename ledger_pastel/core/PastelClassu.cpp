/*
 * Ties one zero-filled record buffer to a Btrieve table: PrepareFor picks the layout and length of
 * a data version, and must find a layout before record() can give a view of the buffer.
 */
#include "ledger_pastel/core/PastelClassu.h"

#include <algorithm>
#include <cstring>

namespace pastel {

// Sized once and never resized, so the pointer PrepareFor hands to SetDataBuffer stays valid when
// the version changes.
PastelTable::PastelTable(PastelFile file)
    : m_file(file), m_buffer(size_t(std::max(MaxRecordLength(file), RecordLength(file, 0))), '\0')
{
}

bool PastelTable::PrepareFor(int dataVersion)
{
    m_version = dataVersion;
    m_layout = LayoutOf(m_file, dataVersion);
    const int length = RecordLength(m_file, dataVersion);
    if (length <= 0)
        return false;
    SetDataBuffer(m_buffer.data());
    SetDataLength(uint16_t(length));
    return true;
}

PastelRecord PastelTable::record()
{
    if (!m_layout)
        throw std::logic_error("no record layout of " + PastelFileName(m_file).toStdString() + " for data version " +
                               std::to_string(m_version));
    return PastelRecord(m_buffer.data(), *m_layout);
}

void PastelTable::ClearRecord() { std::fill(m_buffer.begin(), m_buffer.end(), '\0'); }

} // namespace pastel
