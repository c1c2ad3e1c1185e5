#pragma once
// The cores that the threads of this process's conversions share. A batch's
// converting threads hold one each while they convert; a conversion that
// spreads one file over threads of its own takes what is left, so that
// together they run no more threads at once than there are cores.

namespace korvalt {

// The cores this process may run on (platform::usableCores), at least 1.
unsigned usableCores();

// Up to wanted of the cores no one holds, held until the object goes; may
// be none.
class CoreShare {
 public:
  explicit CoreShare(unsigned wanted);
  ~CoreShare();
  CoreShare(const CoreShare&) = delete;
  CoreShare& operator=(const CoreShare&) = delete;

  unsigned count() const { return count_; }

 private:
  unsigned count_ = 0;
};

}  // namespace korvalt
