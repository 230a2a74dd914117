// Precompiled for the test executables: the library set plus GoogleTest and Qt's test helpers.
#pragma once

#include "KestrevalePch.h"

#include <gtest/gtest.h>

#if __has_include(<qttestglobal.h>)
#include <QSignalSpy>
#include <QTest>
#endif
