/* A qemu user-mode plugin that counts executed guest instructions between the benchmark driver's markers.
 *
 * Arguments: map=FILE (from tools/arm-bench.sh: one function a line, "START END KIND NAME" in hex, where KIND
 * is E for the program's own code, L for a library function, or the marker's letter S, A, F, I), out=FILE.
 * Every translated block gets an execution callback that adds its instruction count to the running region.
 * A marker's entry closes the region before it: S ends start-up (everything since the program's first
 * instruction), A opens an audio buffer, F opens a frame, I opens the idle stretch between them.
 * Library code is charged to the program function that ran last before it, so memcpy, the division helpers
 * and software floating point show up under the function that called them; "self" keeps them apart.
 *
 * The output file gets "startup N", then one "audio N" or "frame N" line a region in order, "idle N" for
 * the sum of the idle stretches, and "heaviest K" followed by "fn TOTAL SELF NAME" lines for the heaviest
 * frame (K counts frames from 0). Nothing here depends on time or addresses of the host, so two runs of the
 * same program print the same file.
 *
 * The declarations below are the few entries of qemu's plugin interface (version 1) that this file uses. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb* tb);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

struct function {
  uint32_t start, end;
  char kind;
  char* name;
  uint64_t total, self;  /* in the current frame */
  uint64_t best_total, best_self;  /* in the heaviest frame so far */
  int touched;
};

struct block {
  uint32_t insns;
  int function;  /* index into functions, -1 outside every known function */
  char kind;
};

static struct function* functions;
static int function_count;
static int* touched;
static int touched_count;
static FILE* out;
static uint64_t region;         /* instructions since the last marker */
static char region_kind = 'S';  /* the region being counted */
static uint64_t idle_total;
static int caller = -1;         /* the program function that ran last */
static long frame_index = -1;
static long heaviest = -1;
static uint64_t heaviest_count;

static int find_function(uint32_t pc) {
  int lo = 0, hi = function_count - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (pc < functions[mid].start)
      hi = mid - 1;
    else if (pc >= functions[mid].end)
      lo = mid + 1;
    else
      return mid;
  }
  return -1;
}

static void close_frame(void) {
  int better = region > heaviest_count || heaviest < 0;
  if (better) {
    heaviest = frame_index;
    heaviest_count = region;
    for (int i = 0; i < function_count; i++) functions[i].best_total = functions[i].best_self = 0;
  }
  for (int i = 0; i < touched_count; i++) {
    struct function* f = &functions[touched[i]];
    if (better) {
      f->best_total = f->total;
      f->best_self = f->self;
    }
    f->total = f->self = 0;
    f->touched = 0;
  }
  touched_count = 0;
}

static void close_region(char next) {
  switch (region_kind) {
  case 'S': fprintf(out, "startup %llu\n", (unsigned long long)region); break;
  case 'A': fprintf(out, "audio %llu\n", (unsigned long long)region); break;
  case 'F':
    fprintf(out, "frame %llu\n", (unsigned long long)region);
    close_frame();
    break;
  default: idle_total += region; break;
  }
  if (next == 'F') frame_index++;
  if (next == 'S') next = 'I';  /* start-up ends once; what follows its marker is the driver's own */
  region_kind = next;
  region = 0;
}

static void charge(int to, uint64_t n, int self) {
  struct function* f = &functions[to];
  if (!f->touched) {
    f->touched = 1;
    touched[touched_count++] = to;
  }
  f->total += n;
  if (self) f->self += n;
}

static void on_exec(unsigned int vcpu, void* userdata) {
  (void)vcpu;
  const struct block* b = userdata;
  if (b->kind == 'S' || b->kind == 'A' || b->kind == 'F' || b->kind == 'I') close_region(b->kind);
  region += b->insns;
  if (region_kind != 'F' || (b->kind != 'E' && b->kind != 'L')) return;
  if (b->function < 0) {
    if (caller >= 0) charge(caller, b->insns, 0);
    return;
  }
  if (b->kind == 'E') {
    caller = b->function;
    charge(b->function, b->insns, 1);
  } else {
    if (caller >= 0) charge(caller, b->insns, 0);
    charge(b->function, 0, 0);
    functions[b->function].self += b->insns;
  }
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  struct block* b = malloc(sizeof *b);
  uint32_t pc = (uint32_t)qemu_plugin_tb_vaddr(tb);
  b->insns = (uint32_t)qemu_plugin_tb_n_insns(tb);
  b->function = find_function(pc);
  b->kind = b->function >= 0 ? functions[b->function].kind : 'L';
  /* Only a block that begins a marker function is a marker. */
  if (b->kind != 'E' && b->kind != 'L' && functions[b->function].start != pc) b->kind = 'E';
  qemu_plugin_register_vcpu_tb_exec_cb(tb, on_exec, QEMU_PLUGIN_CB_NO_REGS, b);
}

static int by_best(const void* a, const void* b) {
  const struct function* x = a;
  const struct function* y = b;
  if (x->best_total != y->best_total) return x->best_total < y->best_total ? 1 : -1;
  return strcmp(x->name, y->name);
}

static void at_end(qemu_plugin_id_t id, void* userdata) {
  (void)id;
  (void)userdata;
  close_region('I');
  fprintf(out, "idle %llu\n", (unsigned long long)idle_total);
  fprintf(out, "heaviest %ld\n", heaviest);
  qsort(functions, (size_t)function_count, sizeof *functions, by_best);
  for (int i = 0; i < function_count && functions[i].best_total + functions[i].best_self > 0; i++)
    fprintf(out, "fn %llu %llu %s\n", (unsigned long long)functions[i].best_total,
            (unsigned long long)functions[i].best_self, functions[i].name);
  fclose(out);
}

static int read_map(const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  int capacity = 1024;
  functions = calloc((size_t)capacity, sizeof *functions);
  unsigned start, end;
  char kind, name[512];
  while (fscanf(f, "%x %x %c %511s", &start, &end, &kind, name) == 4) {
    if (function_count == capacity) {
      capacity *= 2;
      functions = realloc(functions, (size_t)capacity * sizeof *functions);
    }
    struct function* fn = &functions[function_count++];
    memset(fn, 0, sizeof *fn);
    fn->start = start;
    fn->end = end;
    fn->kind = kind;
    fn->name = strdup(name);
  }
  fclose(f);
  touched = calloc((size_t)function_count + 1, sizeof *touched);
  return 0;
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info,
                                                                int argc, char** argv) {
  (void)info;
  const char* map = NULL;
  const char* out_path = NULL;
  for (int i = 0; i < argc; i++) {
    if (strncmp(argv[i], "map=", 4) == 0) map = argv[i] + 4;
    if (strncmp(argv[i], "out=", 4) == 0) out_path = argv[i] + 4;
  }
  if (!map || !out_path || read_map(map) != 0 || !(out = fopen(out_path, "w"))) {
    fprintf(stderr, "count plugin: needs map=FILE (sorted, readable) and out=FILE\n");
    return -1;
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
  qemu_plugin_register_atexit_cb(id, at_end, NULL);
  return 0;
}
