/* The least an atomic, durable copy of each file must do, for the batch
 * benchmark to measure quarnel-adjust against: read the file, write a
 * temporary file beside it, fdatasync it, and rename it to where the copy
 * goes (FILE.txt gives FILE_adjusted.txt, as quarnel-adjust names it).
 *   durable_copy [--no-sync] FILE...
 * With --no-sync the copies are atomic but not durable. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int copy_one(const char *path, int sync, char *buffer, size_t size)
{
    size_t length = strlen(path);
    if (length < 4)
        return -1;
    char target[4096], temporary[4096];
    if (snprintf(target, sizeof target, "%.*s_adjusted%s", (int)(length - 4), path, path + length - 4)
            >= (int)sizeof target
        || snprintf(temporary, sizeof temporary, "%s.XXXXXX", target) >= (int)sizeof temporary)
        return -1;
    int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    int out = mkstemp(temporary);
    if (out < 0) {
        close(in);
        return -1;
    }
    int failed = 0;
    for (;;) {
        ssize_t got = read(in, buffer, size);
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        for (ssize_t done = 0; done < got && !failed;) {
            ssize_t put = write(out, buffer + done, (size_t)(got - done));
            failed = put < 0;
            done += put;
        }
    }
    close(in);
    if (sync && fdatasync(out) != 0)
        failed = 1;
    if (close(out) != 0 || failed || rename(temporary, target) != 0) {
        unlink(temporary);
        return -1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    int sync = 1, status = 0;
    size_t size = 1 << 20;
    char *buffer = malloc(size);
    if (!buffer)
        return 2;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--no-sync") == 0) {
            sync = 0;
        } else if (copy_one(argv[i], sync, buffer, size) != 0) {
            perror(argv[i]);
            status = 1;
        }
    }
    free(buffer);
    return status;
}
