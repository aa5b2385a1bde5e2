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

// Signal handling needs the system's own headers.
#define FORBIDDEN_SYMBOL_ALLOW_ALL

#include "base/failure.h"

#include "common/system.h"
#include "common/textconsole.h"
#include "common/util.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace Base {

static const char kErrorPrefix[] = "Error: ";

void reportFailure(const Common::String &what) {
	const Common::String line = kErrorPrefix + what + "\n";
	if (g_system) {
		g_system->logMessage(LogMessageType::kError, line.c_str());
	} else {
		fputs(line.c_str(), stderr);
		fflush(stderr);
	}
}

// error() logs the formatted message itself, so the prefix goes in here.
static void formatAsError(char *dst, const char *src, size_t dstSize) {
	Common::strlcpy(dst, kErrorPrefix, dstSize);
	Common::strlcat(dst, src, dstSize);
}

// The message is out; returning true skips the message box, and error()
// then leaves through OSystem::fatalError() with status 1.
static bool leaveQuietly(const char *) {
	return true;
}

void installFailureReporting() {
	Common::setErrorOutputFormatter(formatAsError);
	Common::setErrorHandler(leaveQuietly);
}

static void writeText(const char *text) {
	size_t left = strlen(text);
	while (left > 0) {
		const ssize_t written = write(STDERR_FILENO, text, left);
		if (written <= 0)
			return;
		text += written;
		left -= written;
	}
}

// Only async-signal-safe calls from here on.
static void onFatalSignal(int signal) {
	char number[12];
	int length = 0;
	char digits[12];
	for (int value = signal; length == 0 || value > 0; value /= 10)
		digits[length++] = '0' + value % 10;
	for (int i = 0; i < length; i++)
		number[i] = digits[length - 1 - i];
	number[length] = '\0';
	writeText("\nError: the engine crashed (signal ");
	writeText(number);
	writeText(")\n");
	_exit(1);
}

void installCrashReporting() {
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_handler = onFatalSignal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESETHAND;
	const int signals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
	for (int i = 0; i < ARRAYSIZE(signals); i++)
		sigaction(signals[i], &action, nullptr);
}

} // End of namespace Base
