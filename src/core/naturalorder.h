// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace chimlark {

class NameList;

//! A key whose plain byte order is the natural order of the names: letter case ignored, runs of
//! digits compared by value (take2 before take10).
QByteArray naturalSortKey(const QString& name);

//! True when a comes before b in natural order; names equal in that order fall back to their
//! exact text, so the order is total.
bool naturalLess(const QString& a, const QString& b);

//! Sorts the names in natural order.
void sortNatural(QStringList& names);

//! The same order for names held in bytes (each read as decodeFileName reads it): below zero
//! when a comes first, zero when the bytes are the same.
int compareNatural(QByteArrayView a, QByteArrayView b);

//! Sorts the names in natural order, in place: no key is kept for the whole list.
void sortNatural(NameList& names);

} // namespace chimlark
