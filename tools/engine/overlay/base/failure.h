/* ScummVM - Graphic Adventure Engine
 *
 * ScummVM is the legal property of its developers, whose names
 * are too numerous to list here. Please refer to the COPYRIGHT
 * file distributed with this source distribution.
 *
 * This program is free software: you can redistribute it and/or modify
 * it under the terms of the GNU General Public License as published by
 * the Free Software Foundation, either version 3 of the License, or
 * (at your option) any later version.
 *
 * This program is distributed in the hope that it will be useful,
 * but WITHOUT ANY WARRANTY; without even the implied warranty of
 * MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
 * GNU General Public License for more details.
 *
 * You should have received a copy of the GNU General Public License
 * along with this program.  If not, see <http://www.gnu.org/licenses/>.
 *
 */

#ifndef BASE_FAILURE_H
#define BASE_FAILURE_H

#include "common/str.h"

namespace Base {

/**
 * How pellamy-engine reports that it cannot go on. The program that starts
 * it reads its output and its exit status, and nobody sits at a dialog or a
 * debugger console: every failure is one line starting with "Error: " on
 * standard error, followed by exit status 1.
 */

/** Writes "Error: <what>" as one line. The caller then ends with status 1. */
void reportFailure(const Common::String &what);

/**
 * Makes error() print "Error: <message>" and end the program with status 1,
 * instead of showing a message box or opening the debugger.
 */
void installFailureReporting();

/** Turns a crash (a fatal signal) into an "Error:" line and status 1. */
void installCrashReporting();

} // End of namespace Base

#endif
