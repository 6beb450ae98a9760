// The loopback certificate: a fresh self-signed certificate per start, made with the openssl
// command (node:crypto cannot issue X.509), and its DER copy where the client looks for it.
import { execFileSync } from "node:child_process";
import { X509Certificate } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, renameSync } from "node:fs";
import { homedir, tmpdir } from "node:os";
import { join } from "node:path";

export interface TlsMaterial {
    key: string;
    cert: string;
    der: Buffer;
}

// An end-entity certificate (CA:FALSE) so that strict verifiers accept it as its own trust anchor.
const kOpensslConfig = `
[req]
distinguished_name = dn
x509_extensions = ext
prompt = no
[dn]
CN = localhost
O = qz dev server
[ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, IP:127.0.0.1, IP:::1
subjectKeyIdentifier = hash
`;

export function makeCertificate(): TlsMaterial {
    const dir = mkdtempSync(join(tmpdir(), "qz-devserver-tls-"));
    try {
        const config = join(dir, "openssl.cnf");
        writeFileSync(config, kOpensslConfig);
        execFileSync("openssl", [
            "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-days", "30", "-config", config, "-keyout", join(dir, "key.pem"), "-out", join(dir, "cert.pem"),
        ], { stdio: ["ignore", "ignore", "pipe"] });
        const key = readFileSync(join(dir, "key.pem"), "utf8");
        const cert = readFileSync(join(dir, "cert.pem"), "utf8");
        return { key, cert, der: new X509Certificate(cert).raw };
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}

export function certificatePath(port: number, home: string = homedir()): string {
    return join(home, ".qz-dev", "tls", `localhost-${port}.der`);
}

/** Writes the DER certificate for `port` (temporary file, then rename) and returns its path. */
export function publishCertificate(der: Buffer, port: number, home: string = homedir()): string {
    const path = certificatePath(port, home);
    mkdirSync(join(home, ".qz-dev", "tls"), { recursive: true });
    const temporary = `${path}.${process.pid}.tmp`;
    writeFileSync(temporary, der);
    renameSync(temporary, path);
    return path;
}
