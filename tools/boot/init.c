// The initramfs's /init for booting the console program, and the stand-in menu /usr/gp2x/gp2xmenu it also is.
//
// As /init: mounts /proc, /sys and devtmpfs (the kernel mounts no devtmpfs into an initramfs), removes
// /dev/tty0 when the kernel command line holds "jrboot=notty0", starts /jiverocket/jiverocket and, while it
// runs, says on the console which device files it holds, the frame buffer's mode and the sound card's
// parameters; when the program ends without handing over to the menu, says how and powers off.
// As gp2xmenu: says where it was started from and powers off (the kernel then halts: versatilepb has no
// power switch).
#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static const char program_dir[] = "/jiverocket";
static const char program[] = "./jiverocket";

// Prints "init: " and the line, after the seconds since boot, on standard output.
static void say(const char* fmt, ...) {
  char up[32] = "?";
  int fd = open("/proc/uptime", O_RDONLY);
  if (fd >= 0) {
    ssize_t n = read(fd, up, sizeof up - 1);
    up[n > 0 ? n : 0] = 0;
    up[strcspn(up, " \n")] = 0;
    close(fd);
  }
  printf("init: [%s] ", up);
  va_list args;
  va_start(args, fmt);
  vprintf(fmt, args);
  va_end(args);
  putchar('\n');
  fflush(stdout);
}

static void power_off(void) {
  sync();
  reboot(RB_POWER_OFF);
  say("power off failed: %s", strerror(errno));
  for (;;) pause();
}

// Reads a small file whole into buf (NUL-terminated); 0 when it cannot be read.
static int read_file(const char* path, char* buf, size_t size) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  ssize_t n = read(fd, buf, size - 1);
  close(fd);
  buf[n > 0 ? n : 0] = 0;
  return n > 0;
}

static void mount_or_say(const char* source, const char* target, const char* type) {
  mkdir(target, 0755);
  if (mount(source, target, type, 0, NULL) != 0) say("mount %s on %s: %s", type, target, strerror(errno));
}

// The frame buffer's mode as its ioctls give it.
static void describe_fb(void) {
  struct fb_var_screeninfo var;
  struct fb_fix_screeninfo fix;
  int fd = open("/dev/fb0", O_RDONLY);
  if (fd < 0 || ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) {
    say("/dev/fb0: %s", strerror(errno));
  } else {
    say("/dev/fb0: %ux%u, %u bits a pixel, line length %u bytes, red %u/%u green %u/%u blue %u/%u", var.xres,
        var.yres, var.bits_per_pixel, fix.line_length, var.red.offset, var.red.length, var.green.offset,
        var.green.length, var.blue.offset, var.blue.length);
  }
  if (fd >= 0) close(fd);
}

// The devices (under /dev) that process pid holds open and that were not seen before; seen grows.
static void report_devices(pid_t pid, char* seen, size_t size) {
  char dir[64], path[96], target[128];
  snprintf(dir, sizeof dir, "/proc/%d/fd", (int)pid);
  for (int fd = 0; fd < 64; ++fd) {
    snprintf(path, sizeof path, "%s/%d", dir, fd);
    ssize_t n = readlink(path, target, sizeof target - 2);
    if (n <= 0) continue;
    target[n] = 0;
    if (strncmp(target, "/dev/", 5) != 0 || strcmp(target, "/dev/console") == 0) continue;
    char entry[132];
    snprintf(entry, sizeof entry, "|%s|", target);
    if (strstr(seen, entry)) continue;
    if (strlen(seen) + strlen(entry) < size) strcat(seen, entry);
    say("the program holds %s", target);
    if (strcmp(target, "/dev/fb0") == 0) describe_fb();
  }
}

// Once the program plays: the sound card's parameters, as ALSA reports them under the OSS device.
static int report_sound(void) {
  char params[512];
  if (!read_file("/proc/asound/card0/pcm0p/sub0/hw_params", params, sizeof params)) return 0;
  if (strncmp(params, "closed", 6) == 0) return 0;
  for (char* line = strtok(params, "\n"); line; line = strtok(NULL, "\n")) say("sound card: %s", line);
  return 1;
}

static int run_init(void) {
  mount_or_say("proc", "/proc", "proc");
  mount_or_say("sysfs", "/sys", "sysfs");
  mount_or_say("devtmpfs", "/dev", "devtmpfs");
  char cmdline[1024];
  read_file("/proc/cmdline", cmdline, sizeof cmdline);
  if (strstr(cmdline, "jrboot=notty0")) {
    if (unlink("/dev/tty0") != 0) say("unlink /dev/tty0: %s", strerror(errno));
    else say("/dev/tty0 removed");
  }
  say("starting %s/%s", program_dir, program + 2);
  pid_t pid = fork();
  if (pid < 0) {
    say("fork: %s", strerror(errno));
    power_off();
  }
  if (pid == 0) {
    if (chdir(program_dir) != 0) say("chdir %s: %s", program_dir, strerror(errno));
    execl(program, program, (char*)NULL);
    say("exec %s/%s: %s", program_dir, program + 2, strerror(errno));
    _exit(127);
  }
  static char seen[1024];
  int sound_told = 0;
  for (;;) {
    int status;
    pid_t done = waitpid(-1, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) say("the program ended with status %d", WEXITSTATUS(status));
      else say("the program was ended by signal %d", WTERMSIG(status));
      power_off();
    }
    report_devices(pid, seen, sizeof seen);
    if (!sound_told && strstr(seen, "|/dev/dsp|")) sound_told = report_sound();
    usleep(200 * 1000);
  }
}

static int run_menu(const char* name) {
  char cwd[256];
  if (!getcwd(cwd, sizeof cwd)) strcpy(cwd, "?");
  printf("gp2xmenu: started as %s from %s\n", name, cwd);
  fflush(stdout);
  power_off();
  return 1;
}

int main(int argc, char** argv) {
  const char* name = argc > 0 ? argv[0] : "";
  const char* base = strrchr(name, '/');
  base = base ? base + 1 : name;
  if (strcmp(base, "gp2xmenu") == 0) return run_menu(name);
  return run_init();
}
