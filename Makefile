# make demo: install, build and run the demo. make check: build and run the unit tier, the
# tests for daily work. make test: install, build and run every test (unit, realtime, e2e),
# then the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, the tests of
# the threaded code built with ThreadSanitizer, and a minute of fuzzing for each loader and the audio process.
# make install PREFIX=DIR: the demo and its data (and the tools) into DIR.
# TOOLS=OFF and TESTS=OFF build the demo alone, with only the demo's packages.
JOBS ?= $(shell nproc)
TOOLS ?= ON
TESTS ?= ON
PREFIX ?= /usr/local

BUILDS := demo $(if $(filter ON,$(TOOLS)),tools) $(if $(filter ON,$(TESTS)),tests)
OPTIONS := -DQUORVEX_TOOLS=$(TOOLS) -DQUORVEX_TESTS=$(TESTS)
empty :=
# The packages are looked at again only when their list changes or other builds are asked for.
DEPS_STAMP := build/.deps-$(subst $(empty) $(empty),-,$(strip $(BUILDS)))

.PHONY: demo check test deps build build-asan build-tsan fuzz install clean

deps:
	./scripts/install-deps.sh $(BUILDS)

$(DEPS_STAMP): scripts/packages.txt scripts/install-deps.sh
	./scripts/install-deps.sh $(BUILDS)
	mkdir -p build && touch $@

# Configures DIR with the given options when it has not been with them, then builds it.
configure = [ -f $(1)/CMakeCache.txt ] && [ "$$(cat $(1)/.options 2>/dev/null)" = "$(2)" ] || { cmake -S . -B $(1) $(2) && echo "$(2)" >$(1)/.options; }

build: $(DEPS_STAMP)
	$(call configure,build,-DCMAKE_BUILD_TYPE=Release $(OPTIONS))
	cmake --build build -j $(JOBS)

build-asan: $(DEPS_STAMP)
	$(call configure,build-asan,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE=ON -DQUORVEX_BENCH=OFF)
	cmake --build build-asan -j $(JOBS)

# Only the programs of the threaded code: exec's ports and tasks, the mixer, the rasterizer's
# workers, the audio process.
build-tsan: $(DEPS_STAMP)
	$(call configure,build-tsan,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE_THREAD=ON -DQUORVEX_BENCH=OFF)
	cmake --build build-tsan -j $(JOBS) --target test_host test_audio

# Without a display the demo runs headless; its music then goes to SDL's disk driver, as raw
# 16-bit stereo samples in build/run/quorvex-music.raw, unless SDL_AUDIODRIVER says otherwise.
demo: build
	cd build/run && if [ -z "$${DISPLAY}$${WAYLAND_DISPLAY}" ] && [ -z "$${SDL_AUDIODRIVER}" ]; then \
	  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=quorvex-music.raw ../bin/quorvex; else ../bin/quorvex; fi

install: build
	cmake --install build --prefix $(PREFIX)

check: build
	cd build && ctest -L unit --output-on-failure -j $(JOBS)

test: build build-asan build-tsan
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)
	cd build-tsan && ctest --output-on-failure -j $(JOBS)
	./scripts/install-deps.sh fuzz
	./scripts/fuzz.sh

fuzz:
	./scripts/install-deps.sh demo tools tests fuzz
	./scripts/fuzz.sh

clean:
	rm -rf build build-asan build-tsan build-fuzz
