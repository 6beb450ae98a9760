# Entry points. `make test` and `make run` do all the set-up a fresh Debian 12 machine needs.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: all deps configure build fuzz-build test run bench asan fuzz clean

all: build

deps:
	@scripts/setup-deps

configure: deps
	@cmake --preset debug >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@# The dev server is compiled once here, so tests that start it in parallel never race to;
	@# only when a source is newer than the last compilation.
	@cd tools/devserver && if [ ! -f dist/.built ] || [ -n "$$(find src test package.json package-lock.json tsconfig.json -newer dist/.built -print -quit)" ]; then \
	    npm run build --silent && touch dist/.built; fi

# libFuzzer targets, built with clang-14; `make test` runs each for a short bounded time.
fuzz-build: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

test: build fuzz-build
	@scripts/run-tests

fuzz: fuzz-build
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-300} scripts/run-fuzz $(CURDIR)/build-fuzz/fuzz

run: build
	@scripts/run-dev

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build build-release -j $(JOBS)
	@scripts/run-bench build-release/bench

asan: deps
	@cmake --preset asan-ubsan >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@# Qt WebEngine frees one of its own objects through a base of another size; the leaks let
	@# through are listed in scripts/lsan.supp. Both are the system libraries', not ours.
	@ASAN_OPTIONS=new_delete_type_mismatch=0 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	    QZ_BUILD_DIR=$(CURDIR)/build-asan scripts/run-tests

clean:
	rm -rf build build-asan build-release build-fuzz
