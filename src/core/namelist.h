// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace chimlark {

//! Bytes in pages of their own: growing moves page tables instead of copying (a million names
//! never stand twice in memory), and freeing gives the pages back to the system at once.
class PageBuffer
{
public:
    PageBuffer() = default;
    ~PageBuffer();
    PageBuffer(const PageBuffer& other);
    PageBuffer& operator=(const PageBuffer& other);
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    //! New bytes are left as they are; throws std::bad_alloc when the system has no more.
    void resize(std::size_t size);
    //! Gives back the pages past the size.
    void shrinkToFit();
    void clear();

private:
    void reserve(std::size_t capacity);

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

//! The names of a folder's files as read from the disk, in bytes: one arena of names, each ended
//! by a zero byte, and one 32-bit offset per name in list order. A QString is made only for a
//! name asked for.
class NameList
{
public:
    NameList() = default;
    static NameList fromStrings(const QStringList& names);

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    //! The bytes of entry i, without its ending zero.
    QByteArrayView bytes(qsizetype i) const;
    //! Entry i as text, bytes that are not UTF-8 escaped (decodeFileName).
    QString name(qsizetype i) const;
    QStringList toStrings() const;

    //! Adds a name at the end, whatever the order; sortNatural orders the list afterwards.
    void append(const char* bytes, qsizetype size);
    //! For a list in natural order: where the name is or would go.
    qsizetype lowerBound(QByteArrayView name) const;
    //! For a list in natural order: the entry holding exactly these bytes, or -1.
    qsizetype indexOf(QByteArrayView name) const;
    void insert(qsizetype index, QByteArrayView name);
    void removeAt(qsizetype index);

    //! Bytes held for the names and their offsets.
    std::size_t heldBytes() const { return m_arena.size() + m_offsets.size(); }

    friend bool operator==(const NameList& a, const NameList& b);
    friend bool operator!=(const NameList& a, const NameList& b) { return !(a == b); }

private:
    friend void sortNatural(NameList& names);

    std::uint32_t offsetAt(qsizetype i) const;
    void setOffsetAt(qsizetype i, std::uint32_t offset);
    std::uint32_t store(const char* bytes, qsizetype size);
    void compact();

    PageBuffer m_arena;
    PageBuffer m_offsets;
    qsizetype m_count = 0;
    std::size_t m_unused = 0; //!< arena bytes of removed names
};

} // namespace chimlark
