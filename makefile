# For distributed testing frameworks such as OpenBench, which build an engine
# with "make EXE=NAME" at the project root and look for the program NAME there.
# Builds the UCI engine through CMake (without the tests, so GoogleTest is not
# needed) and copies it to NAME. The everyday build is CMake itself: see README.md.

EXE ?= tarnvik-uci
BUILD_DIR ?= build-make
JOBS ?= 2

.PHONY: all clean

all:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTARNVIK_TESTS=OFF
	cmake --build $(BUILD_DIR) --target tarnvik-uci -j $(JOBS)
	cp $(BUILD_DIR)/tarnvik-uci $(EXE)

clean:
	rm -rf $(BUILD_DIR)
