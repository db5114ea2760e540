// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "testenvironment.h"

#include <QApplication>

#define CHIMLARK_TEST_MAIN(TestClass) CHIMLARK_TEST_MAIN_WITH(QApplication, TestClass)
