/* The floor of a marquee frame's cost: a program that does no more than the intro must
 * in the marquee. It sleeps to each frame's end on the monotonic clock (an absolute
 * clock_nanosleep, so that the frames do not drift) and writes one frame's bytes to
 * standard output: one wake-up and one write a frame, nothing else.
 *   usage: marquee_floor FRAME_FILE PERIOD_MICROSECONDS
 * FRAME_FILE holds the bytes of one frame (at most 4 KiB). Runs until a signal ends it. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s FRAME_FILE PERIOD_MICROSECONDS\n", argv[0]);
        return 2;
    }
    static char frame[4096];
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    const ssize_t size = read(fd, frame, sizeof frame);
    close(fd);
    const long period = atol(argv[2]);
    if (size <= 0 || period <= 0) {
        fprintf(stderr, "%s: no frame, or no period\n", argv[0]);
        return 2;
    }
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        next.tv_nsec += period * 1000;
        while (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {
        }
        if (write(STDOUT_FILENO, frame, (size_t)size) < 0 && errno != EAGAIN) return 0;
    }
}
