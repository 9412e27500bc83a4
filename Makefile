# The two commands of the README: `make test` and `make demo`. Everything else is a step of them.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
# How long `make test` runs each fuzz target.
FUZZ_SMOKE_SECONDS ?= 20

.PHONY: all deps build test test-dev test-asan test-tsan fuzz fuzz-smoke bench demo release clean

all: build

deps:
	@deps/install.sh

build: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

test: test-dev test-asan fuzz-smoke

test-dev: build
	ctest --preset dev -j $(JOBS)

test-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test-tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# libFuzzer targets, built with clang and run side by side; `make test` runs each one briefly.
fuzz-smoke: deps
	JOBS=$(JOBS) tests/fuzz/run.sh $(FUZZ_SMOKE_SECONDS)

fuzz: deps
	JOBS=$(JOBS) tests/fuzz/run.sh $(FUZZ_SECONDS)

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

bench: release
	@if [ -x bench/run.sh ]; then bench/run.sh; else echo "no benchmarks yet"; fi

demo: build
	@if [ -x examples/demo.sh ]; then examples/demo.sh; else echo "no demo yet"; fi

clean:
	rm -rf build
