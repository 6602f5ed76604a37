# The two entry points: `make run` and `make test`. Both set up a fresh
# Debian 12 machine first (idempotently), then build.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run test build bootstrap bench clean deb install

bootstrap:
	./scripts/bootstrap.sh

build: bootstrap
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/tickwell

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	./scripts/run-benchmarks.sh $(BUILD_DIR)

# The Debian package, built by CPack into $(BUILD_DIR) (tickwell_<version>_<arch>.deb).
deb: build
	cd $(BUILD_DIR) && cpack -G DEB

# The same layout as the package, under $(PREFIX) (and $$DESTDIR when set).
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR) dist
