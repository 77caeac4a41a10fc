#ifndef ZULOG_H
#define ZULOG_H

#include "zuplatform.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Failure reports of the component: two lines (a header naming the
// reporting site, its time and the last system error code, then the
// message) appended to a small log in the user's temporary folder.
// Reporting never fails the caller: the writer drops its own failures.

namespace ZuDiagnostics {

// Writes the two lines of one failure report. nErrorCode must have been
// taken before anything else at the failure site; pszPrettyFunction is the
// compiler's decorated name, from which "Class::Function" is made.
void reportFailure(unsigned long nErrorCode, const char *pszFile, int nLine,
                   const char *pszPrettyFunction, const char *pszMessage);

// "Class::Function" out of a compiler's function-name text, whatever the
// compiler puts around it (return type, parameters, qualifiers).
QByteArray qualifiedFunctionName(const char *pszPrettyFunction);

} // namespace ZuDiagnostics

#if defined(__GNUC__) || defined(__clang__)
#  define ZU_FUNCTION_TEXT __PRETTY_FUNCTION__
#else
#  define ZU_FUNCTION_TEXT __FUNCTION__
#endif

// The last error code is the first value taken: every other argument is a
// constant, so nothing can touch the code before it is read.
#define LOG_FAILURE(message) \
    ZuDiagnostics::reportFailure(ZuPlatform::lastErrorCode(), __FILE__, __LINE__, \
                                 ZU_FUNCTION_TEXT, message)

// Formats one line printf-style (at most 1023 bytes) and appends it to the log.
void WriteLogLine(const char *pszFormat, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The component's full file path; leaves strPath unchanged when unknown.
void GetModuleFilePath(QString &strPath);

#endif // ZULOG_H
