/* queue_loop: the queue of queuesim as a plain C next-event loop, the floor queuesim's
 * speed is held against. The same model: Poisson arrivals at rate lambda, c servers at
 * their own rates, first come first served, room for K; one arrival clock and one clock
 * per server, all running at all times and redrawn when they run out, in the order
 * arrival, server 1, 2, ...; the arrival when its clock is below every busy server's,
 * else the completion at the busy server with the lowest clock; an arrival that finds
 * several servers idle takes one of them at random. Written as one would write it in
 * C: double precision, a small xoshiro256+ generator, -log(1 - U) / rate, the time of
 * arrival kept for each customer, and the time averages and counts queuesim reports
 * (the time full, the lost arrivals, the completions at each server, the mean W).
 *
 *   queue_loop path LAMBDA MU1,MU2,... K EVENTS SEED
 *   queue_loop episodes LAMBDA MU1,MU2,... K EPISODES SEED
 *
 * path: one long run of EVENTS events; episodes: EPISODES episodes of 14 time units from
 * an empty system. Prints the events, the seconds the loop took, events per second and
 * the figures (so that none of the work can be left out).
 */
#define _POSIX_C_SOURCE 199309L
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define MAX_SERVERS 64
#define MAX_ROOM 1000

static uint64_t s[4];

static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

/* xoshiro256+: the top 53 bits make a double in [0, 1). */
static double uniform(void) {
  const uint64_t result = s[0] + s[3];
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return (double)(result >> 11) * 0x1.0p-53;
}

static void seed(uint64_t x) {
  for (int i = 0; i < 4; ++i) { /* splitmix64 */
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    s[i] = z ^ (z >> 31);
  }
}

static double residual(double rate) { return -log(1 - uniform()) / rate; }

struct queue {
  double lambda, mu[MAX_SERVERS];
  int c, room;
  /* state */
  double arrival, clock[MAX_SERVERS], dt, t;
  int n, busy[MAX_SERVERS];
  double since[MAX_SERVERS]; /* time of arrival of each server's customer */
  double waiting[MAX_ROOM];  /* times of arrival of the waiting, a ring */
  int head, count;
  /* figures */
  double area, full, sum_w;
  uint64_t events, arrivals, lost, served, done[MAX_SERVERS];
};

static void reset(struct queue *q) {
  q->arrival = q->dt = q->t = 0;
  for (int i = 0; i < q->c; ++i) q->clock[i] = 0, q->busy[i] = 0;
  q->n = q->head = q->count = 0;
}

/* One event; returns the time after it. */
static double step(struct queue *q) {
  q->arrival -= q->dt;
  if (q->arrival <= 0) q->arrival = residual(q->lambda);
  double next = INFINITY;
  int at = 0;
  for (int i = 0; i < q->c; ++i) {
    q->clock[i] -= q->dt;
    if (q->clock[i] <= 0) q->clock[i] = residual(q->mu[i]);
    if (q->busy[i] && q->clock[i] <= next) next = q->clock[i], at = i;
  }
  const int arrives = q->n < q->room && q->arrival < next;
  q->dt = arrives ? q->arrival : next;
  q->t += q->dt;
  q->area += q->dt * q->n;
  if (q->n == q->room) {
    q->full += q->dt;
    if (q->arrival <= q->dt) ++q->lost;
  }
  ++q->events;
  if (arrives) {
    ++q->arrivals;
    int idle = q->c - (q->n < q->c ? q->n : q->c);
    if (idle == 0) {
      q->waiting[(q->head + q->count++) % MAX_ROOM] = q->t;
    } else {
      int pick = idle > 1 ? (int)(idle * uniform()) : 0;
      for (int i = 0; i < q->c; ++i) {
        if (!q->busy[i] && pick-- == 0) {
          q->busy[i] = 1;
          q->since[i] = q->t;
          break;
        }
      }
    }
    ++q->n;
  } else {
    q->sum_w += q->t - q->since[at];
    ++q->served;
    ++q->done[at];
    if (q->count > 0) {
      q->since[at] = q->waiting[q->head];
      q->head = (q->head + 1) % MAX_ROOM;
      --q->count;
    } else {
      q->busy[at] = 0;
    }
    --q->n;
  }
  return q->t;
}

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

int main(int argc, char **argv) {
  if (argc != 7 || (strcmp(argv[1], "path") != 0 && strcmp(argv[1], "episodes") != 0)) {
    fprintf(stderr, "usage: queue_loop path|episodes LAMBDA MU1,MU2,... K EVENTS|EPISODES SEED\n");
    return 2;
  }
  static struct queue q;
  q.lambda = atof(argv[2]);
  for (char *rate = strtok(argv[3], ","); rate != NULL && q.c < MAX_SERVERS; rate = strtok(NULL, ","))
    q.mu[q.c++] = atof(rate);
  q.room = atoi(argv[4]);
  const double amount = atof(argv[5]);
  seed(strtoull(argv[6], NULL, 10));
  if (q.c < 1 || q.room < q.c || q.room > MAX_ROOM || !(q.lambda > 0) || !(amount >= 1)) {
    fprintf(stderr, "queue_loop: bad arguments\n");
    return 2;
  }
  reset(&q);
  const double start = now();
  double mean_l = 0;
  if (argv[1][0] == 'p') {
    const uint64_t events = (uint64_t)amount;
    while (q.events < events) step(&q);
    mean_l = q.area / q.t;
  } else {
    const uint64_t episodes = (uint64_t)amount;
    for (uint64_t e = 0; e < episodes; ++e) {
      const double area = q.area;
      reset(&q);
      while (q.t < 14) step(&q);
      mean_l += (q.area - area) / q.t;
    }
    mean_l /= amount;
  }
  const double seconds = now() - start;
  printf("events %llu seconds %.6f events/s %.4g mean_l %.6f mean_w %.6f full %.6g lost %llu arrivals %llu\n",
         (unsigned long long)q.events, seconds, (double)q.events / seconds, mean_l, q.sum_w / (double)q.served,
         q.full / q.t, (unsigned long long)q.lost, (unsigned long long)q.arrivals);
  return 0;
}
