/* The C library functions the installer core calls (memcpy, memmove,
 * strnlen, strlen, strchr, strcspn, memcmp) and those the compiler emits
 * for copies and clears (memcpy, memset), for a program without a C
 * runtime.
 * Built with -ffreestanding -fno-builtin: the compiler would otherwise turn
 * these very loops back into calls to themselves. */
#include <stddef.h>

extern "C" {

void *memcpy(void *to, const void *from, size_t count)
{
    unsigned char *out = static_cast<unsigned char *>(to);
    const unsigned char *in = static_cast<const unsigned char *>(from);
    while (count-- != 0)
        *out++ = *in++;
    return to;
}

/* Overlap-safe: copies backwards when the target lies above the source. */
void *memmove(void *to, const void *from, size_t count)
{
    unsigned char *out = static_cast<unsigned char *>(to);
    const unsigned char *in = static_cast<const unsigned char *>(from);
    if (out <= in || out >= in + count)
        return memcpy(to, from, count);
    while (count-- != 0)
        out[count] = in[count];
    return to;
}

void *memset(void *to, int value, size_t count)
{
    unsigned char *out = static_cast<unsigned char *>(to);
    while (count-- != 0)
        *out++ = static_cast<unsigned char>(value);
    return to;
}

size_t strnlen(const char *text, size_t limit)
{
    size_t length = 0;
    while (length < limit && text[length] != '\0')
        ++length;
    return length;
}

size_t strlen(const char *text)
{
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

char *strchr(const char *text, int c)
{
    for (;; ++text) {
        if (*text == char(c))
            return const_cast<char *>(text);
        if (*text == '\0')
            return nullptr;
    }
}

size_t strcspn(const char *text, const char *reject)
{
    size_t n = 0;
    while (text[n] != '\0' && !strchr(reject, text[n]))
        ++n;
    return n;
}

int memcmp(const void *a, const void *b, size_t count)
{
    const unsigned char *p = static_cast<const unsigned char *>(a), *q = static_cast<const unsigned char *>(b);
    for (; count != 0; --count, ++p, ++q)
        if (*p != *q)
            return *p - *q;
    return 0;
}
}
