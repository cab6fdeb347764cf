/* libgcc's atomics and cache flush for the old ARM ABI, in place of its linux-atomic.o,
 * linux-atomic-64bit.o and _clear_cache.o. Those call the kernel's helper page at 0xffff0fxx (the
 * compare-and-swap, the barrier and the version word), which Linux 2.4 does not have, and flush the
 * cache with an EABI "svc 0". The program has one thread (the C library can make no other), so the
 * __sync functions here are plain reads and writes; the cache flush is the old ABI's swi 0x9f0002.
 * tools/console.sh compiles this with the console compiler and swaps it into libgcc.a. */

typedef unsigned char u1;
typedef unsigned short u2;
typedef unsigned int u4;
typedef unsigned long long u8;

/* GCC knows these names as builtins, so each is defined under a C name and given the library's
 * name through an asm label. */
#define OP(name, N, T, expr_new, ret_old)                                                     \
  T oabi_##name##_##N(volatile T *p, T v) __asm__("__sync_" #name "_" #N);                  \
  T oabi_##name##_##N(volatile T *p, T v) {                                                 \
    T old = *p, new_ = (T)(expr_new);                                                       \
    *p = new_;                                                                              \
    return ret_old ? old : new_;                                                            \
  }
#define ALL(N, T)                                                                             \
  OP(fetch_and_add, N, T, old + v, 1)                                                         \
  OP(fetch_and_sub, N, T, old - v, 1)                                                         \
  OP(fetch_and_or, N, T, old | v, 1)                                                          \
  OP(fetch_and_and, N, T, old & v, 1)                                                         \
  OP(fetch_and_xor, N, T, old ^ v, 1)                                                         \
  OP(fetch_and_nand, N, T, ~(old & v), 1)                                                     \
  OP(add_and_fetch, N, T, old + v, 0)                                                         \
  OP(sub_and_fetch, N, T, old - v, 0)                                                         \
  OP(or_and_fetch, N, T, old | v, 0)                                                          \
  OP(and_and_fetch, N, T, old & v, 0)                                                         \
  OP(xor_and_fetch, N, T, old ^ v, 0)                                                         \
  OP(nand_and_fetch, N, T, ~(old & v), 0)                                                     \
  OP(lock_test_and_set, N, T, v, 1)                                                           \
  T oabi_val_cas_##N(volatile T *p, T expected, T desired)                                  \
      __asm__("__sync_val_compare_and_swap_" #N);                                             \
  T oabi_val_cas_##N(volatile T *p, T expected, T desired) {                                \
    T old = *p;                                                                               \
    if (old == expected) *p = desired;                                                        \
    return old;                                                                               \
  }                                                                                           \
  _Bool oabi_bool_cas_##N(volatile T *p, T expected, T desired)                             \
      __asm__("__sync_bool_compare_and_swap_" #N);                                            \
  _Bool oabi_bool_cas_##N(volatile T *p, T expected, T desired) {                           \
    if (*p != expected) return 0;                                                             \
    *p = desired;                                                                             \
    return 1;                                                                                 \
  }                                                                                           \
  void oabi_lock_release_##N(volatile T *p) __asm__("__sync_lock_release_" #N);             \
  void oabi_lock_release_##N(volatile T *p) { *p = 0; }

ALL(1, u1)
ALL(2, u2)
ALL(4, u4)
ALL(8, u8)

/* A barrier between this thread and itself: only the compiler's. */
void oabi_synchronize(void) __asm__("__sync_synchronize");
void oabi_synchronize(void) { __asm__ __volatile__("" ::: "memory"); }

/* The ARM private call cacheflush(start, end, 0), old-ABI numbered. */
void oabi_clear_cache(char *start, char *end) __asm__("__clear_cache");
void oabi_clear_cache(char *start, char *end) {
  register char *r0 __asm__("r0") = start;
  register char *r1 __asm__("r1") = end;
  register int r2 __asm__("r2") = 0;
  __asm__ __volatile__("swi 0x9f0002" : "+r"(r0) : "r"(r1), "r"(r2) : "memory");
}
