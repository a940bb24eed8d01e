-- The service's database: what the syslog intake writes and the report application reads.
CREATE TABLE IF NOT EXISTS weblogs (
  id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  time DATETIME NOT NULL,
  url_base TEXT NOT NULL,
  url_full TEXT NOT NULL,
  ip VARCHAR(255) NOT NULL,
  KEY weblogs_ip_time (ip, time),
  KEY weblogs_time (time),
  KEY weblogs_url_base (url_base(255))
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS dhcplogs (
  time DATETIME NOT NULL,
  ip VARCHAR(255) NOT NULL,
  mac VARCHAR(255) NOT NULL,
  dhcpservername VARCHAR(255) NOT NULL,
  kind VARCHAR(32) NOT NULL,
  KEY dhcplogs_time (time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS users (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  username VARCHAR(64) NOT NULL,
  password CHAR(32) NOT NULL,
  KEY users_username (username)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS aliases (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ip VARCHAR(255) NOT NULL,
  description VARCHAR(255) NOT NULL,
  KEY aliases_ip (ip)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS settings (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  dhcp_log_dir VARCHAR(255) NOT NULL DEFAULT '',
  export_dhcp_log VARCHAR(16) NOT NULL DEFAULT 'False'
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The one settings row the application edits.
INSERT INTO settings (dhcp_log_dir, export_dhcp_log)
  SELECT '', 'False' FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM settings);
